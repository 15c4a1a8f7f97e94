#pragma once
// The workspace's entries into the pull and the snapshot: the pull with the
// point-scope snapshot before it and the drawer refresh after it, and the
// snapshot phase with the point-scope marker it clears.

#include "core/base/json.h"
#include "session/signin/network_budget.h"
#include "sync/pull/sync_transport_service.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class CashDrawerStateRefresher;
class MainDatabase;

struct SyncWorkspace {
    SyncTransportService* service = nullptr;
    CashDrawerStateRefresher* drawer = nullptr;   // may be null
    bool* drawerRefreshNeeded = nullptr;          // the workspace's flag; may be null
    std::function<void(const std::string&)> log;  // the debug log; may be empty
};

// The point-scope marker; nothing when absent or empty.
std::optional<std::string> readPointScopeSnapshotMarker(MainDatabase& database);
// Deletes the marker while it still holds `marker`; false when it changed.
bool clearPointScopeSnapshotMarker(MainDatabase& database, const std::string& marker);

// The snapshot phase; clears an unchanged point-scope marker after it ended
// normally and refreshes the drawer when asked, also after a failure.
QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshotSync(SyncWorkspace workspace,
                                                              NetworkBudget budget = NetworkBudget::withoutDeadline(),
                                                              bool refreshDrawer = true);
// The snapshot phase when a point-scope marker is set, else nothing.
QCoro::Task<std::optional<SnapshotPhaseResult>> runPointScopeSnapshotIfRequired(
    SyncWorkspace workspace, NetworkBudget budget = NetworkBudget::withoutDeadline(), bool refreshDrawer = true);

// The workspace's pull entry.
QCoro::Task<PullResult> syncThenRefreshCashDrawer(SyncWorkspace workspace, int pageLimit = 200,
                                                  bool runPointScopeSnapshot = true,
                                                  NetworkBudget budget = NetworkBudget::withoutDeadline(),
                                                  bool refreshDrawer = true);

}  // namespace nurv
