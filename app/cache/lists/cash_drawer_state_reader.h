#pragma once
// The reads of a point's cash drawer for the cash screens and operations:
// the server's drawer with a short time-out that falls back to the stored
// complete snapshot offline, the drawers of every point in the device's
// scope, the stored complete snapshot, and the drawer computed locally from
// the cached cash operations since the drawer's last reset. The server
// fetch and the device session come from the cash and session layers.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The server's drawer of one point, stored under the snapshot key when it
// arrives; one request in flight per point.
class CashDrawerSnapshotFetcher {
public:
    virtual ~CashDrawerSnapshotFetcher() = default;
    virtual QCoro::Task<CashDrawerSnapshot> fetchCashDrawerSnapshot(RentalPoint point, int attempts,
                                                                    Duration timeout) = 0;
};

// What the scope fetch reads of the sync device session.
struct DrawerDeviceScope {
    std::string point_id;
    bool scope_all = false;
};
// None when the device is not registered.
using DrawerDeviceScopeLoader = std::function<std::optional<DrawerDeviceScope>()>;

inline constexpr Duration kCashDrawerFetchTimeout = std::chrono::seconds(5);

class CashDrawerStateReader {
public:
    CashDrawerStateReader(EntityCacheStore& store, Clock& clock, CashDrawerSnapshotFetcher& fetcher,
                          DrawerDeviceScopeLoader deviceScope);

    // The whole call is limited to `timeout` (at least 1 ms); a transient
    // failure gives loadCachedDrawerSnapshotOrFail, any other reaches the
    // caller unchanged.
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerState(RentalPoint point, int attempts = 1,
                                                         Duration timeout = kCashDrawerFetchTimeout);
    // By point server id; the fetches run at once and the first failure
    // fails the whole call.
    QCoro::Task<std::map<std::string, CashDrawerSnapshot>> fetchCashDrawerStatesForScope(
        std::optional<RentalPoint> point, std::vector<RentalPoint> points);

    std::optional<CashDrawerSnapshot> loadCompleteCachedDrawerSnapshot(const RentalPoint& point);
    CashDrawerSnapshot loadCachedDrawerSnapshotOrFail(const RentalPoint& point);
    // From the drawer entry of the organization settings and the given
    // cached cash operations, of which only the live ones count (cancelled,
    // voided and deleted ones are skipped); never complete.
    CashDrawerSnapshot computeLocalCashDrawerState(const RentalPoint& point,
                                                   const std::vector<CachedEntityRecord>& operations);
    // The same drawer with the operations read only when the drawer entry
    // has a reset time, the one case they count in.
    CashDrawerSnapshot computeLocalCashDrawerStateFrom(
        const RentalPoint& point, const std::function<const std::vector<CachedEntityRecord>&()>& readOperations);

private:
    EntityCacheStore& store_;
    Clock& clock_;
    CashDrawerSnapshotFetcher& fetcher_;
    DrawerDeviceScopeLoader deviceScope_;
};

// The point's server id: its external id, trimmed.
std::string drawerPointServerId(const RentalPoint& point);

}  // namespace nurv
