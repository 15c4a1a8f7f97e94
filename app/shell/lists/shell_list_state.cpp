/*
 * Swaps in a fresh state on sign-out but carries three load generations over, each one higher, so
 * they keep rising instead of restarting.
 */
#include "shell/lists/shell_list_state.h"

#include <utility>

namespace nurv {

void resetShellListsOnSignOut(ShellListState& lists) {
    ShellListState fresh;
    fresh.workspace.historyGeneration = lists.workspace.historyGeneration + 1;
    fresh.cash.cashListGeneration = lists.cash.cashListGeneration + 1;
    fresh.reports.reportLoadGeneration = lists.reports.reportLoadGeneration + 1;
    fresh.reports.todayReportStale = true;
    lists = std::move(fresh);
}

}  // namespace nurv
