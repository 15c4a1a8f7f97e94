#include "shell/state/workspace_periods.h"

#include "navigation/workspace/period_preferences.h"
#include "shell/state/app_shell_state.h"

#include <utility>

namespace nurv {

namespace {

std::optional<Instant> periodDayStart(const std::optional<QDate>& day) {
    if (!day) return std::nullopt;
    return Instant::fromQDateTime(day->startOfDay());
}

}  // namespace

void setAnalyticsPeriod(AppShellState& shell, UiPreferenceStore* preferences, std::optional<QDate> from,
                        std::optional<QDate> to) {
    if (from && to && *from > *to) std::swap(from, to);
    shell.applyChange([&shell, &from, &to] {
        shell.analyticsPeriodFrom = from;
        shell.analyticsPeriodTo = to;
    });
    persistAnalyticsPeriod(preferences, shell.analyticsPeriodFrom, shell.analyticsPeriodTo);
    if (shell.sectionHooks.loadAnalyticsSection) shell.sectionHooks.loadAnalyticsSection();
}

void setAnalyticsPoint(AppShellState& shell, std::optional<RentalPoint> point) {
    shell.applyChange([&shell, &point] { shell.analyticsPointChoice = std::move(point); });
    if (shell.sectionHooks.loadAnalyticsSection) shell.sectionHooks.loadAnalyticsSection();
}

void applyReportPeriodSelection(AppShellState& shell, std::optional<QDate> from, std::optional<QDate> to) {
    shell.applyChange([&shell, &from, &to] {
        shell.reportPeriodFrom = from;
        shell.reportPeriodTo = to;
        // The report cache computes the period it holds.
        shell.lists.reports.periodFrom = periodDayStart(from);
        shell.lists.reports.periodTo = periodDayStart(to);
        // Its report is built anew for the period.
        shell.lists.reports.todayReportStale = true;
        shell.lists.reports.periodReportLoadTried = true;
        shell.reportPeriodChosen = true;
        shell.busy = true;
    });
}

}  // namespace nurv
