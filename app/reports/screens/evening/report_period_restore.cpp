#include "reports/screens/evening/report_period_restore.h"

#include "shell/state/app_shell_runtime.h"

#include <QDate>

namespace nurv {
namespace {

std::optional<Instant> restoredPeriodBound(const std::optional<QDate>& date) {
    if (!date || !date->isValid()) return std::nullopt;
    return Instant::fromLocalFields({date->year(), date->month(), date->day()});
}

}  // namespace

bool adoptRestoredReportPeriod(AppShellRuntime& runtime, std::int64_t& adoptedLogin) {
    AppShellState& shell = runtime.state;
    if (!shell.loginRecord() || shell.loginGeneration() == adoptedLogin) return false;
    adoptedLogin = shell.loginGeneration();
    ReportCacheState& cache = runtime.lists.reportCache();
    const std::optional<Instant> from = restoredPeriodBound(shell.workspace.reportsDateFrom);
    const std::optional<Instant> to = restoredPeriodBound(shell.workspace.reportsDateTo);
    if (from == cache.periodFrom && to == cache.periodTo) return false;
    // A report of another period is not shown for this one: the section's
    // opening loads the restored period's report.
    cache.periodFrom = from;
    cache.periodTo = to;
    cache.periodReport.reset();
    cache.todayReportStale = true;
    return true;
}

}  // namespace nurv
