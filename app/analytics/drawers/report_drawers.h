#pragma once
// The two report drawers of the shell: the home drawer (today, cache key
// "dashboard-home") and the reports drawer (the chosen period, cache key
// "reports-current"). A drawer request goes to the report run on the next
// backend and to the legacy snapshot on the legacy one; the reports drawer
// of one point falls back once, on the next backend, to a run that neither
// reconciles rejected entities nor fetches drawer states.

#include "analytics/analytics_facts_service.h"
#include "analytics/legacy/legacy_report_snapshot.h"
#include "cache/lists/report_snapshot.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/enums/enums_core.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kHomeReportDrawerKey = "dashboard-home";
inline constexpr const char* kCurrentReportDrawerKey = "reports-current";

// What the drawers read of the shell.
struct ReportDrawerSources {
    std::function<BackendKind()> backend;
    std::function<std::optional<RentalPoint>()> scopedPointOfReports;
    std::function<std::optional<Instant>()> periodFrom;
    std::function<std::optional<Instant>()> periodTo;
    std::function<bool()> userHasAllPointsAccess;
    std::function<std::string()> operatorName;
    std::function<void(const std::string&)> appendDebugLog;
    CatalogEngineStore* legacyStore = nullptr;
    AnalyticsFactsService* service = nullptr;
    const Clock* clock = &Clock::system();
};

// The snapshot with the operator's name when there is one.
ReportSnapshot withOperatorName(ReportSnapshot snapshot, const std::string& operatorName);

QCoro::Task<ReportSnapshot> loadReportDrawerSnapshot(ReportDrawerSources* sources, std::string cacheKey,
                                                     std::optional<Instant> from, std::optional<Instant> to,
                                                     std::optional<RentalPoint> point, bool reconcileRejectedEntities,
                                                     bool fetchServerDrawers);
QCoro::Task<ReportSnapshot> refreshCurrentReportDrawer(ReportDrawerSources* sources);
QCoro::Task<ReportSnapshot> refreshHomeReportDrawer(ReportDrawerSources* sources);

// The number of legacy shifts closed automatically: 0 on the next backend,
// which closes nothing here; on the legacy backend what `closeLegacyShifts`
// closed.
std::int64_t countTodayActiveTasks(BackendKind backend, const std::function<std::int64_t()>& closeLegacyShifts);

}  // namespace nurv
