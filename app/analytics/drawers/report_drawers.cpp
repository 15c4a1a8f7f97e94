/*
 * Loads the snapshots behind the home and reports drawers. Both refreshes read the point and
 * period from the sources and call one loader, which picks the legacy builder or the report run by
 * backend and then puts in the operator's name. Only the reports drawer tries again after a
 * failure, with the reconcile and fetch steps switched off.
 */
#include "analytics/drawers/report_drawers.h"

#include "analytics/reports/report_snapshot_run.h"
#include "cache/lists/report_cache_refresh.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/errors/errors_compute.h"

#include <exception>
#include <utility>

namespace nurv {

ReportSnapshot withOperatorName(ReportSnapshot snapshot, const std::string& operatorName) {
    if (!operatorName.empty()) snapshot.operator_name = operatorName;
    return snapshot;
}

QCoro::Task<ReportSnapshot> loadReportDrawerSnapshot(ReportDrawerSources* sources, std::string cacheKey,
                                                     std::optional<Instant> from, std::optional<Instant> to,
                                                     std::optional<RentalPoint> point, bool reconcileRejectedEntities,
                                                     bool fetchServerDrawers) {
    const bool next = sources->backend() == BackendKind::next;
    // Without a point the report would cover all points, so on the next backend a user lacking
    // that access is refused before anything is read.
    if (next && !point && !sources->userHasAllPointsAccess())
        throw StateError("Для отчёта не определена разрешённая точка. Выполните синхронизацию.");
    ReportSnapshot snapshot;
    if (!next) {
        snapshot = buildLegacyReportSnapshot(*sources->legacyStore, from, to, point ? point->name : std::string(),
                                             *sources->clock);
    } else {
        std::optional<std::string> consumerKey = std::move(cacheKey);
        snapshot = co_await computeReportSnapshot(sources->service, from, to, std::move(point), nullptr,
                                                  reconcileRejectedEntities, fetchServerDrawers, consumerKey);
    }
    // The callback may be unset; that counts as an empty name, which leaves the snapshot's own
    // operator name as it is.
    const std::string operatorName = sources->operatorName ? sources->operatorName() : std::string();
    co_return withOperatorName(std::move(snapshot), operatorName);
}

QCoro::Task<ReportSnapshot> refreshCurrentReportDrawer(ReportDrawerSources* sources) {
    const std::optional<RentalPoint> point = sources->scopedPointOfReports();
    const std::optional<Instant> from = sources->periodFrom();
    const std::optional<Instant> to = sources->periodTo();
    const std::string key = kCurrentReportDrawerKey;
    std::exception_ptr failure;
    try {
        ReportSnapshot snapshot = co_await loadReportDrawerSnapshot(sources, key, from, to, point, true, true);
        co_return snapshot;
    } catch (const ReportRequestSuperseded&) {
        // Caught ahead of the general handler so that a superseded request ends here and does not
        // start the cached run.
        throw;
    } catch (...) {
        // A coroutine cannot await inside a handler, so the failure is carried out of it and
        // judged below.
        failure = std::current_exception();
    }
    if (sources->backend() != BackendKind::next || !point) std::rethrow_exception(failure);
    sources->appendDebugLog("report drawer refresh failed for " + point->name +
                            "; using cache: " + exceptionText(failure));
    ReportSnapshot fallback = co_await loadReportDrawerSnapshot(sources, key, from, to, point, false, false);
    co_return fallback;
}

QCoro::Task<ReportSnapshot> refreshHomeReportDrawer(ReportDrawerSources* sources) {
    const std::optional<RentalPoint> point = sources->scopedPointOfReports();
    const std::optional<Instant> day = startOfToday(*sources->clock);
    const std::string key = kHomeReportDrawerKey;
    // The same day as both ends makes a period of today alone; a failure goes straight to the
    // caller.
    ReportSnapshot snapshot = co_await loadReportDrawerSnapshot(sources, key, day, day, point, true, true);
    co_return snapshot;
}

std::int64_t countTodayActiveTasks(BackendKind backend, const std::function<std::int64_t()>& closeLegacyShifts) {
    if (backend != BackendKind::legacy || !closeLegacyShifts) return 0;
    return closeLegacyShifts();
}

}  // namespace nurv
