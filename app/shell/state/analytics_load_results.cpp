/*
 * Writes the stages of an analytics load into the shell's state: start, refusal, figures or
 * failure. Starting raises the loading flag and each of the three endings lowers it. The changes
 * capture their arguments by reference, so applyChange has to run them before it returns.
 */
#include "shell/state/analytics_load_results.h"

#include "shell/state/app_shell_state.h"
#include "shell/state/section_opening.h"

namespace nurv {

namespace {

// Puts the separator only between texts: "A" and "B" give "A. B", and an empty list gives an empty
// string.
std::string joinNotices(const std::vector<std::string>& notices) {
    std::string joined;
    for (const std::string& notice : notices) {
        if (!joined.empty()) joined += ". ";
        joined += notice;
    }
    return joined;
}

}  // namespace

void startAnalyticsLoad(AppShellState& shell) {
    shell.applyChange([&shell] { shell.analyticsLoading = true; });
}

void refuseAnalyticsLoad(AppShellState& shell) {
    // An unmounted shell only has its flag lowered, with no state change and no message.
    if (!shell.mounted()) {
        shell.analyticsLoading = false;
        return;
    }
    shell.applyChange([&shell] {
        shell.analyticsLoading = false;
        shell.postStatus(kAnalyticsForSuperAdminText);
    });
}

void applyAnalyticsLoadFigures(AppShellState& shell, AnalyticsLoadFigures figures) {
    shell.applyChange([&shell, &figures] {
        shell.analyticsCurrentSnapshot = std::move(figures.current);
        shell.analyticsPreviousSnapshot = std::move(figures.previous);
        // Cleared first, so figures without a workbook do not leave the previous period's one in
        // place. The period rows below follow the same pattern.
        shell.analyticsWorkbook.reset();
        if (figures.workbook)
            shell.analyticsWorkbook = std::make_shared<const FinancialWorkbookData>(std::move(*figures.workbook));
        shell.analyticsPointComparison = std::move(figures.comparison);
        shell.analyticsNotice = joinNotices(figures.notices);
        shell.analyticsPeriodExpenses = std::move(figures.periodExpenses);
        shell.analyticsPeriodRows.reset();
        if (figures.periodRows)
            shell.analyticsPeriodRows = std::make_shared<const AnalyticsPeriodRows>(std::move(*figures.periodRows));
        shell.analyticsLoading = false;
    });
}

// Drops the workbook and the notice but leaves the snapshots, comparison, expenses and period rows
// of the last successful load as they were.
void failAnalyticsLoad(AppShellState& shell, const std::string& errorText) {
    shell.applyChange([&shell, &errorText] {
        shell.analyticsLoading = false;
        shell.analyticsWorkbook.reset();
        shell.analyticsNotice.clear();
        shell.postStatus(kAnalyticsLoadFailedPrefix + errorText);
    });
}

}  // namespace nurv
