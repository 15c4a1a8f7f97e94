#include "cash/shifts/drawer/cash_drawer_refresh.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kRefreshMarkerV1 = "next_cash_drawer_refresh_pending_v1";
constexpr const char* kRefreshMarkerV2 = "next_cash_drawer_refresh_pending_v2:";

bool isUnscopedMarker(const std::string& point) { return point == "*" || point == "?"; }

std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return personErrorText(e);
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

std::map<std::string, std::string> readCashDrawerRefreshMarkers(EntityCacheStore& store) {
    std::map<std::string, std::string> markers;
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    db->forEachRow("SELECT key, value FROM app_meta WHERE key = ? OR key LIKE ?",
                   {kRefreshMarkerV1, std::string(kRefreshMarkerV2) + "%"}, [&](const Json& row) {
                       const std::string key = jsonTextForm(row["key"]);
                       const std::string value = row["value"].is_null() ? std::string() : jsonTextForm(row["value"]);
                       if (value.empty()) return;
                       std::string point = "?";
                       if (key != kRefreshMarkerV1) {
                           point = key.substr(std::string(kRefreshMarkerV2).size());
                           if (point.empty()) point = "?";
                       }
                       markers[point] = value;
                   });
    return markers;
}

CashDrawerRefresh::CashDrawerRefresh(CashDrawerRefreshInputs inputs) : inputs_(std::move(inputs)) {}

QCoro::Task<int> CashDrawerRefresh::refreshCashDrawerState(int limit) {
    if (!inputs_.usesNextBackend || !inputs_.usesNextBackend()) {
        setNeeded(false);
        co_return 0;
    }
    std::map<std::string, std::string> markers;
    bool readFailed = false;
    try {
        markers = inputs_.readMarkers();
    } catch (const std::exception& error) {
        inputs_.log(std::string("drawer invalidation read failed: ") + error.what());
        setNeeded(true);
        readFailed = true;
    }

    const std::optional<DrawerDeviceScope> scope = inputs_.deviceScope ? inputs_.deviceScope() : std::nullopt;
    const bool scopeAll = scope && scope->scope_all;
    const std::string devicePoint = scope && !scope->scope_all ? trimText(scope->point_id) : std::string();
    const bool relevant = (scopeAll && !markers.empty()) || (!devicePoint.empty() && markers.count(devicePoint) > 0);
    if (!*inputs_.refreshNeeded && !readFailed && !relevant) co_return 0;

    std::vector<RentalPoint> candidates;
    bool pointsFromCache = false;
    if (scope) {
        std::vector<RentalPoint> points;
        try {
            points = inputs_.cachedPoints();
            pointsFromCache = true;
        } catch (const std::exception& error) {
            inputs_.log(std::string("drawer point refresh uses current cache: ") + error.what());
            points = inputs_.loadedPoints ? inputs_.loadedPoints() : std::vector<RentalPoint>();
        }
        std::set<std::string> seen;
        for (const RentalPoint& point : points) {
            const std::string id = drawerPointServerId(point);
            if (id.empty()) continue;
            if (scopeAll) {
                if (seen.insert(id).second) candidates.push_back(point);
            } else if (id == devicePoint) {
                candidates.push_back(point);
                break;
            }
        }
    } else if (inputs_.currentPoint) {
        if (std::optional<RentalPoint> current = inputs_.currentPoint()) candidates.push_back(*current);
    }

    std::vector<std::string> unscoped;
    for (const auto& [point, value] : markers) {
        if (isUnscopedMarker(point)) unscoped.push_back(point + "=" + value);
    }
    std::sort(unscoped.begin(), unscoped.end());
    const std::string signature = joinTexts(unscoped, "|");
    if (signature != unscopedSignature_) {
        unscopedSignature_ = signature;
        refreshedSinceSignature_.clear();
    }

    if (scopeAll && candidates.size() > 0) {
        const auto refreshedBefore = [this](const RentalPoint& point) {
            return refreshedSinceSignature_.count(drawerPointServerId(point)) > 0;
        };
        const auto hasScopedMarker = [&markers](const RentalPoint& point) {
            return markers.count(drawerPointServerId(point)) > 0;
        };
        std::size_t group = candidates.size();
        if (!signature.empty()) {
            std::stable_partition(candidates.begin(), candidates.end(),
                                  [&](const RentalPoint& p) { return !refreshedBefore(p); });
        } else if (!markers.empty()) {
            std::stable_partition(candidates.begin(), candidates.end(), hasScopedMarker);
        }
        if (candidates.size() >= 2) {
            std::size_t notRefreshed = 0;
            std::size_t marked = 0;
            for (const RentalPoint& point : candidates) {
                if (!refreshedBefore(point)) ++notRefreshed;
                if (hasScopedMarker(point)) ++marked;
            }
            if (!signature.empty() && notRefreshed > 0) {
                group = notRefreshed;
            } else if (marked > 0) {
                group = marked;
            }
            const auto groupEnd = candidates.begin() + static_cast<std::ptrdiff_t>(group);
            const auto last = std::find_if(candidates.begin(), groupEnd, [this](const RentalPoint& point) {
                return drawerPointServerId(point) == lastPoint_;
            });
            if (group >= 2 && last != groupEnd) std::rotate(candidates.begin(), last + 1, groupEnd);
        }
    }

    const std::vector<RentalPoint> allCandidates = candidates;
    const bool limited = limit > 0 && static_cast<std::size_t>(limit) < candidates.size();
    if (limited) candidates.resize(static_cast<std::size_t>(limit));
    if (candidates.empty()) {
        setNeeded(true);
        co_return 0;
    }

    int count = 0;
    bool allSucceeded = true;
    std::set<std::string> refreshedNow;
    for (const RentalPoint& point : candidates) {
        lastPoint_ = drawerPointServerId(point);
        std::exception_ptr failure;
        try {
            co_await inputs_.fetchDrawer(point);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            inputs_.log("manual sync drawer refresh skipped for " + point.name + ": " + errorText(failure));
            allSucceeded = false;
            continue;
        }
        ++count;
        refreshedNow.insert(lastPoint_);
    }
    if (!allSucceeded) {
        setNeeded(true);
        co_return count;
    }

    if (scopeAll && !signature.empty()) refreshedSinceSignature_.insert(refreshedNow.begin(), refreshedNow.end());
    bool complete = !limited;
    if (!signature.empty() && pointsFromCache) {
        complete = std::all_of(allCandidates.begin(), allCandidates.end(), [this](const RentalPoint& point) {
            return refreshedSinceSignature_.count(drawerPointServerId(point)) > 0;
        });
    }
    if (!scope) {
        setNeeded(true);
        co_return count;
    }

    bool unscopedCleared = false;
    try {
        for (const auto& [point, value] : markers) {
            bool answered = false;
            if (scopeAll) {
                answered = isUnscopedMarker(point) ? pointsFromCache && complete : refreshedNow.count(point) > 0;
            } else {
                answered = point == devicePoint;
            }
            if (!answered) continue;
            if (!inputs_.clearMarker(value, point)) {
                setNeeded(true);
                co_return count;
            }
            if (isUnscopedMarker(point)) unscopedCleared = true;
        }
    } catch (const std::exception& error) {
        inputs_.log(std::string("drawer invalidation clear failed: ") + error.what());
        setNeeded(true);
        co_return count;
    }
    if (unscopedCleared) {
        unscopedSignature_.clear();
        refreshedSinceSignature_.clear();
    }

    try {
        const std::map<std::string, std::string> left = inputs_.readMarkers();
        setNeeded(scopeAll ? !left.empty() : left.count(devicePoint) > 0);
    } catch (const std::exception& error) {
        inputs_.log(std::string("drawer invalidation verify failed: ") + error.what());
        setNeeded(true);
    }
    co_return count;
}

}  // namespace nurv
