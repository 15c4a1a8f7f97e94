#pragma once
// The typed lists that screens, the scoped refresh and the report
// aggregation read from the entity cache, and the lookup maps the lists
// share. The reader only reads. Every read of a list goes through the pass's
// memo when one is given (each type and point scope read once per pass),
// else straight to the store. Texts sort by UTF-16 code units; capped lists
// keep the first records of the sorted list.

#include "cache/lists/entity_query_memo.h"
#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/projections/cached_clients_map.h"
#include "cache/records/projections/employee_projection.h"
#include "cache/records/projections/local_part_overrides.h"
#include "cache/records/projections/rental_points_map.h"
#include "cache/records/service_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kCachedListCap = 10000;
// The memo's name of the pass's clients lookup (mapCachedClientsById).
inline constexpr const char* kClientsLookupValue = "clients lookup";

class EntityCacheListReader {
public:
    explicit EntityCacheListReader(EntityCacheStore& store) : store_(&store) {}

    EntityCacheStore& store() const { return *store_; }
    // A new, empty memo for one pass over this reader's store.
    EntityQueryMemo newMemo() const { return EntityQueryMemo(*store_); }

    CachedRows readCachedEntities(std::string_view entityType, EntityQueryMemo* memo,
                                  const std::optional<std::string>& pointId = std::nullopt,
                                  CachedColumns columns = CachedColumns::all) const;

    // Points with a name, sorted by name.
    std::vector<RentalPoint> listCachedRentalPoints(EntityQueryMemo* memo = nullptr) const;
    // By trimmed external id; of two points with one id the later in name
    // order wins.
    RentalPointsByExternalId mapCachedPointsById(EntityQueryMemo* memo = nullptr) const;
    std::map<std::string, InventoryItemRecord> mapCachedBikesById(const RentalPointsByExternalId& points,
                                                                  EntityQueryMemo* memo = nullptr) const;
    // What the lookups show of each client, decoded once per memo.
    CachedClientsMap mapCachedClientsById(EntityQueryMemo* memo = nullptr) const;
    std::map<std::string, PartStockRecord> mapCachedPartsById(const RentalPointsByExternalId& points,
                                                              EntityQueryMemo* memo = nullptr) const;
    // The employee ids that a live user account names.
    EmployeeAccountLinks listEmployeeIdsWithUserAccounts(EntityQueryMemo* memo = nullptr) const;
    // Each employee entity id to the deduplicated employee that stands for it.
    std::map<std::string, EmployeeRecord> mapCachedEmployeesById(const RentalPointsByExternalId& points,
                                                                 EntityQueryMemo* memo = nullptr) const;
    LocalPartOverrides loadLocalPartOverrides(EntityQueryMemo* memo = nullptr) const;

    // Bikes of the point (all points without one), by name; no cap.
    std::vector<InventoryItemRecord> listCachedBikes(const std::optional<RentalPoint>& point = std::nullopt,
                                                     EntityQueryMemo* memo = nullptr) const;
    // Services with a name, by category then name; at most 10000.
    std::vector<ServiceRecord> listCachedServices(EntityQueryMemo* memo = nullptr) const;
    // Parts with a name, merged per point, category and sku (or name), by
    // name; at most 10000.
    std::vector<PartStockRecord> listCachedParts(const std::optional<RentalPoint>& point = std::nullopt,
                                                 EntityQueryMemo* memo = nullptr) const;
    // Deduplicated employees, by name; at most 10000. Needs the pass's memo.
    std::vector<EmployeeRecord> listCachedEmployees(EntityQueryMemo& memo,
                                                    const std::optional<RentalPoint>& point = std::nullopt) const;

private:
    EntityCacheStore* store_;
};

// The point filter of a list: the point's trimmed external id, none for a
// missing point or a blank id (all points).
std::optional<std::string> pointScopeOf(const std::optional<RentalPoint>& point);

}  // namespace nurv
