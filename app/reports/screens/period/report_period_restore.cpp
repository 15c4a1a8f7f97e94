#include "reports/screens/period/report_period_restore.h"

#include "shell/state/app_shell_runtime.h"

#include <QDate>

namespace nurv {
namespace {

std::optional<Instant> restoredPeriodBound(const std::optional<QDate>& date) {
    if (!date || !date->isValid()) return std::nullopt;
    return Instant::fromLocalFields({date->year(), date->month(), date->day()});
}

}  // namespace

void adoptRestoredReportPeriod(AppShellRuntime& runtime, std::int64_t& adoptedLogin) {
    AppShellState& shell = runtime.state;
    if (!shell.loginRecord() || shell.loginGeneration() == adoptedLogin) return;
    adoptedLogin = shell.loginGeneration();
    ReportCacheState& cache = runtime.lists.reportCache();
    // A report already shown (an evening report run) keeps its period.
    if (cache.periodReport) return;
    cache.periodFrom = restoredPeriodBound(shell.workspace.reportsDateFrom);
    cache.periodTo = restoredPeriodBound(shell.workspace.reportsDateTo);
}

}  // namespace nurv
