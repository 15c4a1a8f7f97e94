#include "shell/state/report_section_load.h"

#include "cache/lists/report_cache_refresh.h"
#include "shell/state/app_shell_state.h"

#include <memory>

namespace nurv {
namespace {

bool sameLocalDay(const Instant& moment, const Instant& day) {
    const CalendarFields a = moment.toLocal().fields();
    const CalendarFields b = day.toLocal().fields();
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

struct ReportLoadStart {
    std::int64_t generation = 0;
    std::optional<RentalPoint> point;
    std::optional<Instant> from;
    std::optional<Instant> to;
};

// One load; true when the report's period or point changed while it ran
// and no newer load was started.
QCoro::Task<bool> applyReportLoadOnce(ReportSectionLoad load) {
    ReportCacheState& started = load.reports->reportCache();
    ReportLoadStart start;
    start.generation = ++started.reportLoadGeneration;
    start.point = load.reports->scopedPointOfReports();
    start.from = started.periodFrom;
    start.to = started.periodTo;
    started.todayReportStale = true;
    started.periodReportLoadTried = true;
    QCoro::Task<ReportSnapshot> reading = load.currentReport();
    ReportSnapshot report = co_await std::move(reading);
    if (!isCurrentPointScopeRequest(*load.reports, start.from, start.to, start.generation, start.point))
        co_return load.reports->reportCache().reportLoadGeneration == start.generation;
    ReportCacheState& cache = load.reports->reportCache();
    const Instant today = startOfToday(*load.clock);
    const bool isToday = start.from && start.to && sameLocalDay(*start.from, today) && sameLocalDay(*start.to, today);
    if (isToday) cache.todayEveningReport = report;
    cache.periodReport = std::move(report);
    cache.todayReportStale = !isToday;
    load.shell->postStatus(kReportLoadedNotice);
    co_return false;
}

QCoro::Task<void> applyReportLoad(ReportSectionLoad load) {
    for (int run = 0; run < kReportRunsForAMovingScope; ++run)
        if (!co_await applyReportLoadOnce(load)) co_return;
}

}  // namespace

QCoro::Task<void> loadReportsOnSectionOpen(ReportSectionLoad load) {
    // The load takes its generation when it runs, not before: one refused
    // because another guarded action runs (the sign-in's load, which builds
    // the report too) would otherwise make that one drop its report, and the
    // section would say that a load failed that never ran.
    std::function<QCoro::Task<void>()> action = [load] { return applyReportLoad(load); };
    co_await load.shell->runExclusiveBusyAction(std::move(action));
}

}  // namespace nurv
