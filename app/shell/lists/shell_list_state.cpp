#include "shell/lists/shell_list_state.h"

#include <utility>

namespace nurv {

void resetShellListsOnSignOut(ShellListState& lists) {
    ShellListState fresh;
    fresh.workspace.historyGeneration = lists.workspace.historyGeneration + 1;
    fresh.cash.cashListGeneration = lists.cash.cashListGeneration + 1;
    fresh.reports.reportGeneration = lists.reports.reportGeneration + 1;
    fresh.reports.reportStale = true;
    lists = std::move(fresh);
}

}  // namespace nurv
