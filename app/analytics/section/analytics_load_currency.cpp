/*
 * Picks the report engine by backend and decides whether a running load still matches what the
 * shell holds. Both backends receive the period as local midnights made from optional dates, where
 * an absent date stays an open bound.
 */
#include "analytics/section/analytics_load_currency.h"

#include "analytics/legacy/legacy_report_snapshot.h"
#include "analytics/reports/report_request_keys.h"
#include "analytics/reports/report_snapshot_run.h"
#include "session/records/role_words.h"

#include <utility>

namespace nurv {

std::optional<Instant> analyticsDayStart(const std::optional<QDate>& day) {
    if (!day) return std::nullopt;
    return Instant::fromQDateTime(day->startOfDay());
}

bool isAnalyticsLoadCurrent(const AnalyticsLoadScope& now, const std::optional<QDate>& from,
                            const std::optional<QDate>& to, std::int64_t generation,
                            const std::optional<RentalPoint>& point) {
    // A missing role fails too, so signing out ends the claim of a load that is still running.
    if (!now.role || !isSuperAdminRoleWord(*now.role)) return false;
    if (generation != now.generation) return false;
    // Optionals are compared here: two absent dates are equal, while an absent date differs from a
    // set one.
    if (from != now.from || to != now.to) return false;
    return isSamePointScope(point, now.selectedPoint);
}

// The engines, key, dates and point are taken by value so that they live in the coroutine across
// its wait. The read session is a plain pointer and must outlive the task.
QCoro::Task<ReportSnapshot> loadReportSnapshotForConsumer(AnalyticsReportEngines engines, std::string consumerKey,
                                                          std::optional<QDate> from, std::optional<QDate> to,
                                                          std::optional<RentalPoint> point,
                                                          EntityReadSession* readSession,
                                                          bool reconcileRejectedEntities, bool fetchServerDrawers) {
    if (engines.backend == BackendKind::legacy) {
        const std::string pointName = point ? point->name : std::string();
        co_return buildLegacyReportSnapshot(*engines.legacyStore, analyticsDayStart(from), analyticsDayStart(to),
                                            pointName, *engines.clock);
    }
    ReportSnapshot snapshot = co_await computeReportSnapshot(
        engines.service, analyticsDayStart(from), analyticsDayStart(to), std::move(point), readSession,
        reconcileRejectedEntities, fetchServerDrawers, std::move(consumerKey));
    co_return snapshot;
}

}  // namespace nurv
