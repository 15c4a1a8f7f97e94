#pragma once
// The lists of the workspace that the shell holds for its views: what the
// scoped and full refreshes and the history pages replace (rentals,
// inventory, bookings, repairs, catalog, the client photo queue), the report
// cache, the cash screen's history, the journal with the delivery counter,
// and the clients and users of the last full refresh.

#include "cache/lists/report_cache_refresh.h"
#include "cache/lists/workspace_lists_shell.h"
#include "cache/records/client_record.h"
#include "cache/records/user_record.h"
#include "cache/workspace/cash_history_load_more.h"
#include "sync/refresh/scoped_background_refresh.h"

#include <cstdint>
#include <vector>

namespace nurv {

struct ShellListState {
    WorkspaceLists workspace;
    ReportCacheState reports;
    CashHistoryState cash;
    WorkspaceJournalState journal;
    std::vector<ClientRecord> clients;
    std::vector<UserRecord> users;
    std::int64_t deadLetterCount = 0;
};

// After a sign-out: every list empty, the history and cash list generations
// raised, so a page read before it is never applied.
void resetShellListsOnSignOut(ShellListState& lists);

}  // namespace nurv
