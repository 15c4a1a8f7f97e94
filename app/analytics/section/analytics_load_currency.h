#pragma once
// Two small steps of the analytics section load: the request of one report
// snapshot from the engine of the backend in use, and the test that a
// running load's result is still wanted (same login kind, generation,
// period and point).

#include "cache/lists/entity_query_memo.h"
#include "cache/lists/report_snapshot.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/enums/enums_core.h"

#include <QCoroTask>
#include <QDate>

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class AnalyticsFactsService;
class CatalogEngineStore;

// What the shell holds now, read again after every wait of a load.
struct AnalyticsLoadScope {
    std::optional<std::string> role;  // none: nobody signed in
    std::int64_t generation = 0;      // analyticsLoadGeneration
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<RentalPoint> selectedPoint;  // none: all points
};

// Whether a load's answer may still be applied: a super-administrator is
// signed in and the generation, the dates and the point scope are the ones
// the load started with.
bool isAnalyticsLoadCurrent(const AnalyticsLoadScope& now, const std::optional<QDate>& from,
                            const std::optional<QDate>& to, std::int64_t generation,
                            const std::optional<RentalPoint>& point);

struct AnalyticsReportEngines {
    BackendKind backend = BackendKind::next;
    AnalyticsFactsService* service = nullptr;         // next backend
    const CatalogEngineStore* legacyStore = nullptr;  // legacy backend
    const Clock* clock = &Clock::system();
};

// Next backend: the report run under the consumer key with the options;
// legacy backend: the legacy report of the point's name (the key and the
// options unused). Errors reach the caller unchanged.
QCoro::Task<ReportSnapshot> loadReportSnapshotForConsumer(AnalyticsReportEngines engines, std::string consumerKey,
                                                          std::optional<QDate> from, std::optional<QDate> to,
                                                          std::optional<RentalPoint> point,
                                                          EntityReadSession* readSession = nullptr,
                                                          bool reconcileRejectedEntities = true,
                                                          bool fetchServerDrawers = false);

// Local midnight of the day; none for none.
std::optional<Instant> analyticsDayStart(const std::optional<QDate>& day);

}  // namespace nurv
