#include "reports/screens/period/report_period_recalculation.h"

#include "cache/lists/report_cache_refresh.h"
#include "core/database/ui_preference_store.h"
#include "navigation/workspace/period_preferences.h"
#include "reports/evening/evening_report_day.h"
#include "reports/screens/evening/evening_report_run.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/workspace_periods.h"

#include <exception>

namespace nurv {
namespace {

// The local calendar day of a period bound, as the preferences keep it.
std::optional<QDate> periodPreferenceDayOf(const std::optional<Instant>& moment) {
    if (!moment) return std::nullopt;
    const CalendarFields day = moment->toLocal().fields();
    return QDate(day.year, day.month, day.day);
}

std::optional<Instant> periodCalendarDateOf(const std::optional<Instant>& moment) {
    if (!moment) return std::nullopt;
    return localDayStart(*moment);
}

void endPeriodRecalculation(AppShellState& shell) {
    shell.applyChange([&shell] {
        shell.lastGuardedActionEndedAt = shell.clock().now().toLocal();
        shell.busy = false;
    });
}

}  // namespace

QCoro::Task<std::optional<ReportSnapshot>> formatPeriodReportRecalculation(AppShellRuntime* runtime,
                                                                           std::optional<Instant> from,
                                                                           std::optional<Instant> to) {
    from = periodCalendarDateOf(from);
    to = periodCalendarDateOf(to);
    if (from && to && *from > *to) std::swap(from, to);
    AppShellState& shell = runtime->state;
    if (!shell.mounted() || shell.busy) co_return std::nullopt;

    ReportCacheState& cache = runtime->lists.reportCache();
    const std::optional<Instant> previousFrom = cache.periodFrom;
    const std::optional<Instant> previousTo = cache.periodTo;
    const std::optional<QDate> previousDayFrom = shell.reportPeriodFrom;
    const std::optional<QDate> previousDayTo = shell.reportPeriodTo;
    const bool previousStale = cache.todayReportStale;
    const bool hadReport = cache.periodReport.has_value();
    const std::int64_t generation = ++cache.reportLoadGeneration;
    applyReportPeriodSelection(shell, periodPreferenceDayOf(from), periodPreferenceDayOf(to));
    const std::optional<RentalPoint> point = runtime->lists.scopedPointOfReports();

    std::string failure;
    try {
        ReportSnapshot report = co_await loadCurrentReportSnapshot(runtime);
        if (!isCurrentPointScopeRequest(runtime->lists, from, to, generation, point)) {
            endPeriodRecalculation(shell);
            co_return std::nullopt;
        }
        const Instant today = startOfToday(shell.clock());
        const bool todayOnly = from && to && *from == today && *to == today;
        shell.applyChange([&] {
            cache.periodReport = report;
            if (todayOnly) cache.todayEveningReport = report;
            cache.todayReportStale = !todayOnly;
            shell.postStatus(kReportPeriodAppliedText);
        });
        if (UiPreferenceStore* store = runtime->session.preferences) {
            try {
                persistReportPeriod(store, periodPreferenceDayOf(from), periodPreferenceDayOf(to));
            } catch (const std::exception& error) {
                shell.appendDebugLog(std::string("report period:preference ") + error.what());
            }
        }
        endPeriodRecalculation(shell);
        co_return report;
    } catch (...) {
        failure = personRefusalShown(std::current_exception(), "report period:error", shellDebugLog(shell));
    }
    if (isCurrentPointScopeRequest(runtime->lists, from, to, generation, point)) {
        shell.applyChange([&] {
            cache.periodFrom = previousFrom;
            cache.periodTo = previousTo;
            shell.reportPeriodFrom = previousDayFrom;
            shell.reportPeriodTo = previousDayTo;
            cache.todayReportStale = previousStale;
            shell.postStatus((hadReport ? "Не удалось применить выбранный период. Показан предыдущий отчёт: "
                                        : "Не удалось применить выбранный период. Отчёт не изменён: ") +
                             failure);
        });
    }
    endPeriodRecalculation(shell);
    co_return std::nullopt;
}

}  // namespace nurv
