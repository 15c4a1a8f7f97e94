#include "shell/state/workspace_periods.h"

#include "navigation/workspace/period_preferences.h"
#include "shell/state/app_shell_state.h"

#include <utility>

namespace nurv {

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

void applyReportPeriodSelection(AppShellState& shell, std::optional<QDate> from, std::optional<QDate> to) {
    shell.applyChange([&shell, &from, &to] {
        shell.reportPeriodFrom = from;
        shell.reportPeriodTo = to;
        shell.reportPeriodChosen = true;
        shell.busy = true;
    });
}

}  // namespace nurv
