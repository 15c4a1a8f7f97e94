#pragma once
// The cash data of one point (or of all points) and an optional period from
// the entity cache: the income and expense rows with their totals, the cash
// shifts that matter for the scope, the drawer (the server's, or the stored
// complete one, else computed from the cached rows) and the active shift
// with its cash sums. Nothing here writes business rows.

#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/lists/cash_list_records.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct ScopedCashDataOptions {
    std::optional<RentalPoint> point;  // none: all points
    std::optional<Instant> from;
    std::optional<Instant> to;
    // Rows the caller already holds, read instead of the cache.
    std::optional<std::vector<CachedEntityRecord>> operationRows;
    std::optional<std::vector<CachedEntityRecord>> shiftRows;
    // Loaded from the cached rental points when none.
    std::optional<std::map<std::string, RentalPoint>> pointMap;
    bool applyRejectedState = true;
    // Whose active shift is wanted; none: anybody's.
    std::optional<std::int64_t> employeeId;
    // When given, only a shift this user opened can be the active shift.
    std::string openedByUser;
    // The drawer from the server (true) or from the local cache (false).
    bool serverDrawer = true;
    // Compute the drawer, the active shifts' expected cash and the sums.
    bool withDrawer = true;
    // When given, a failed read of the server's drawer is kept here and the
    // load goes on without a drawer (as with withDrawer off): the journals
    // and the cached shifts stay readable offline or while the server
    // refuses the drawer. Without it the failure reaches the caller.
    std::exception_ptr* drawerFailure = nullptr;
};

struct ScopedCashSources {
    EntityCacheStore& store;
    CashDrawerStateReader& drawers;
    // The server state of rejected outbox events of the device's scope.
    std::function<void()> applyRejectedState;
};

QCoro::Task<CashListBundle> loadScopedCashData(ScopedCashSources sources, ScopedCashDataOptions options);

// The cached rental points by their entity id.
std::map<std::string, RentalPoint> loadRentalPointMap(EntityCacheStore& store);

// The first active shift (status trimmed and lower-cased) of the employee,
// or of anybody without one.
std::optional<EmployeeShiftRecord> findActiveShiftOfEmployee(const std::vector<EmployeeShiftRecord>& shifts,
                                                             std::optional<std::int64_t> employeeId);
// The shift the drawer names as open, made active with the drawer's amount;
// none when the drawer names none, or it is another employee's.
std::optional<EmployeeShiftRecord> activeShiftFromDrawer(const std::vector<EmployeeShiftRecord>& shifts,
                                                         std::optional<std::int64_t> employeeId,
                                                         const CashDrawerSnapshot& drawer);
// The cash amounts of the shift's rows of one direction ("income" or
// "expense"), only encashments when asked; 0 without a shift id.
Money sumShiftCashRows(const std::optional<EmployeeShiftRecord>& shift, const std::vector<CachedEntityRecord>& rows,
                       const std::string& direction, bool encashmentsOnly = false);
// The drawer of the point (by its server id), else of the first rental
// point named like the shift's point.
std::optional<CashDrawerSnapshot> drawerForShiftPoint(const std::map<std::string, CashDrawerSnapshot>& drawers,
                                                      const std::vector<RentalPoint>& points,
                                                      const std::optional<RentalPoint>& point,
                                                      const EmployeeShiftRecord& shift);
// The point's drawer (a StateError when it is missing), or the sum of all
// drawers without a point.
CashDrawerSnapshot resolveScopeDrawer(const std::optional<RentalPoint>& point,
                                      const std::map<std::string, CashDrawerSnapshot>& drawers);
bool isShiftOpenedByUser(const CachedEntityRecord& shiftRow, const std::string& userId);
bool rowMatchesPointIds(const CachedEntityRecord& row, const std::optional<RentalPoint>& point,
                        const std::set<std::string>& pointIds);
// One row per entity id, the first seen winning, deleted rows skipped.
std::vector<CachedEntityRecord> indexEntitiesById(const std::vector<const std::vector<CachedEntityRecord>*>& lists);

}  // namespace nurv
