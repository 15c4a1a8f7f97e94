#include "sync/pull/workspace_sync_entries.h"

#include "core/database/main_database.h"
#include "core/text/redaction.h"
#include "session/scope/session_scope_guards.h"
#include "sync/pull/authoritative_snapshot.h"
#include "sync/pull/cash_drawer_state_refresher.h"
#include "sync/pull/cash_table_group.h"
#include "sync/pull/change_pull.h"

#include <algorithm>

namespace nurv {

namespace {

void logLine(const SyncWorkspace& workspace, const std::string& line) {
    if (workspace.log) workspace.log(redactSecretText(line));
}

void markDrawerRefreshNeeded(const SyncWorkspace& workspace) {
    if (workspace.drawerRefreshNeeded != nullptr) *workspace.drawerRefreshNeeded = true;
}

}  // namespace

std::optional<std::string> readPointScopeSnapshotMarker(MainDatabase& database) {
    const Json value = database.open()->queryValue("SELECT value FROM app_meta WHERE key = ?", {kPointScopeMarkerKey});
    if (!value.is_string() || value.get<std::string>().empty()) return std::nullopt;
    return value.get<std::string>();
}

bool clearPointScopeSnapshotMarker(MainDatabase& database, const std::string& marker) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    return db->transaction([&] {
        return db->execute("DELETE FROM app_meta WHERE key = ? AND value = ?", {kPointScopeMarkerKey, marker}) > 0;
    });
}

QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshotSync(SyncWorkspace workspace, NetworkBudget budget,
                                                              bool refreshDrawer) {
    MainDatabase& database = workspace.service->database();
    std::optional<std::string> marker;
    try {
        marker = readPointScopeSnapshotMarker(database);
    } catch (const std::exception& error) {
        logLine(workspace, std::string("next:binding snapshot marker read failed: ") + error.what());
    }
    std::optional<SnapshotPhaseResult> result;
    std::exception_ptr failure;
    try {
        result = co_await runAuthoritativeSnapshotCoalesced(workspace.service, budget);
        if (result->rowsWritten > 0 || result->rowsDeleted > 0) markDrawerRefreshNeeded(workspace);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && marker) {
        try {
            if (!clearPointScopeSnapshotMarker(database, *marker)) {
                logLine(workspace, "next:binding snapshot marker changed while snapshot was running");
            }
        } catch (const std::exception& error) {
            logLine(workspace, std::string("next:binding snapshot marker clear failed: ") + error.what());
        }
    }
    if (refreshDrawer && workspace.drawer != nullptr) co_await workspace.drawer->refreshCashDrawerState();
    if (failure) std::rethrow_exception(failure);
    co_return *result;
}

QCoro::Task<std::optional<SnapshotPhaseResult>> runPointScopeSnapshotIfRequired(SyncWorkspace workspace,
                                                                                NetworkBudget budget,
                                                                                bool refreshDrawer) {
    if (!readPointScopeSnapshotMarker(workspace.service->database())) co_return std::nullopt;
    co_return co_await runAuthoritativeSnapshotSync(workspace, budget, refreshDrawer);
}

QCoro::Task<PullResult> syncThenRefreshCashDrawer(SyncWorkspace workspace, int pageLimit, bool runPointScopeSnapshot,
                                                  NetworkBudget budget, bool refreshDrawer) {
    std::optional<PullResult> result;
    std::exception_ptr failure;
    try {
        if (runPointScopeSnapshot) co_await runPointScopeSnapshotIfRequired(workspace, budget, refreshDrawer);
        result = co_await pullChangesCoalesced(workspace.service, pageLimit, budget);
        if (std::any_of(result->changedTypes.begin(), result->changedTypes.end(),
                        [](const std::string& type) { return isCashTableGroupMember(type); })) {
            markDrawerRefreshNeeded(workspace);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (refreshDrawer && workspace.drawer != nullptr) co_await workspace.drawer->refreshCashDrawerState();
    if (failure) std::rethrow_exception(failure);
    co_return *result;
}

}  // namespace nurv
