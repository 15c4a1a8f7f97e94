#pragma once
// The refresh of the drawers after sync runs: the refresh markers that the
// entity cache leaves when a point's cash data changed, and the refresh
// that fetches the affected drawers point after point, in a rotation that
// covers every point of an all-points device before any is fetched twice
// for the same unscoped change, and clears only the markers it answered.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// Point text to marker value: "?" for the first version's key and an empty
// suffix, else the suffix; empty values are skipped.
std::map<std::string, std::string> readCashDrawerRefreshMarkers(EntityCacheStore& store);

struct CashDrawerRefreshInputs {
    std::function<bool()> usesNextBackend;
    // The shell's flag; never null.
    bool* refreshNeeded = nullptr;
    std::function<std::map<std::string, std::string>()> readMarkers;
    // Compare-and-delete of one marker; true when a row was deleted.
    std::function<bool(const std::string& value, const std::string& point)> clearMarker;
    // None until the device session is loaded.
    std::function<std::optional<DrawerDeviceScope>()> deviceScope;
    // The cached points by name (may fail), the workspace's loaded points,
    // and the point the workspace works at.
    std::function<std::vector<RentalPoint>()> cachedPoints;
    std::function<std::vector<RentalPoint>()> loadedPoints;
    std::function<std::optional<RentalPoint>()> currentPoint;
    // The forced fetch with 3 attempts and 25 s.
    std::function<QCoro::Task<CashDrawerSnapshot>(RentalPoint)> fetchDrawer;
    std::function<void(const std::string&)> log;
};

class CashDrawerRefresh {
public:
    explicit CashDrawerRefresh(CashDrawerRefreshInputs inputs);

    // The number of points whose drawer was fetched; limit 0 or below: all.
    // Failures are logged, never raised.
    QCoro::Task<int> refreshCashDrawerState(int limit);

    const std::string& lastPoint() const { return lastPoint_; }

private:
    void setNeeded(bool value) { *inputs_.refreshNeeded = value; }

    CashDrawerRefreshInputs inputs_;
    std::string lastPoint_;
    std::string unscopedSignature_;
    std::set<std::string> refreshedSinceSignature_;
};

}  // namespace nurv
