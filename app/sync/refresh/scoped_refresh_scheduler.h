#pragma once
// The workspace's scoped refresh: changed table names collect in a dirty
// set, a 5 s debounce merges them into one batch, the batch waits while the
// user is busy, a sync runs or a guarded action ended less than 15 s ago,
// and then reloads only the affected data scopes, one job at a time. A
// refusal that rolled back what the screens show is reloaded at once: it
// waits only for a running action or sync, and runs as soon as the sync
// ends.

#include "core/async/async_completion.h"
#include "core/async/debouncer.h"
#include "core/base/clock.h"
#include "sync/refresh/scoped_refresh_plan.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// The workspace's loaders, provided by the shell.
class WorkspaceRefreshLoaders {
public:
    virtual ~WorkspaceRefreshLoaders() = default;
    // The full workspace reload.
    virtual QCoro::Task<void> refreshUsersLazily() = 0;
    // Reloads the scopes of a non-full plan, then the journal and counters.
    virtual QCoro::Task<void> runScopedBackgroundRefresh(ScopedRefreshPlan plan) = 0;
};

// The fields of the shell that the scoped refresh reads and sets.
struct WorkspaceRefreshState {
    bool mounted = true;
    bool busy = false;  // a guarded user action runs
    std::optional<Instant> lastGuardedActionEndedAt;
    bool syncRunning = false;
    // The report cache's stale mark, held by its owner; none: no report is
    // kept.
    bool* reportCacheStale = nullptr;
    bool drawerRefreshNeeded = false;
};

struct PendingRefreshBatch {
    std::vector<std::string> names;
    ScopedRefreshPlan plan;
};

class ScopedRefreshScheduler {
public:
    static constexpr Duration kDebounce = std::chrono::seconds(5);
    static constexpr Duration kQuietAfterUserAction = std::chrono::seconds(15);

    ScopedRefreshScheduler(WorkspaceRefreshState& state, WorkspaceRefreshLoaders& loaders, Clock& clock,
                           std::function<void(const std::string&)> appendDebugLog = {});

    // From the sync transport and the snapshot phases: marks the report
    // cache stale and, for "*" or a cash table, the cash drawer.
    void applySyncedScopes(const std::vector<std::string>& names);
    void markScopesDirty(const std::vector<std::string>& names = {"*"});
    // The server refused queued operations and their rows were rolled back:
    // the workspace is reloaded now, without the debounce and the quiet time.
    void refreshAfterRefusal();
    // A sync run ended: a reload after a refusal that waited for it runs now.
    void syncRunEnded();
    // (Re)arms the one-shot 5 s timer.
    void scheduleScopedRefresh();
    bool userOperationRecentlyFinished() const;

    // The timer's body.
    QCoro::Task<void> runPendingScopedRefresh();
    // Runs one refresh job after the previous one ended, whatever its result.
    QCoro::Task<void> runSerializedRefresh(ScopedRefreshPlan plan);
    PendingRefreshBatch takePendingRefreshBatch();

    const std::set<std::string>& dirtyScopes() const { return dirty_; }
    bool refreshPending() const { return refreshPending_; }

private:
    QCoro::Task<void> runScopedRefreshJob(ScopedRefreshPlan plan);
    void log(const std::string& text) const;

    WorkspaceRefreshState& state_;
    WorkspaceRefreshLoaders& loaders_;
    Clock& clock_;
    std::function<void(const std::string&)> appendDebugLog_;
    std::set<std::string> dirty_;
    bool refreshPending_ = false;
    // The pending batch follows a refusal: the quiet time does not hold it.
    bool afterRefusal_ = false;
    Debouncer timer_;
    Completion<void> gateTail_;
};

}  // namespace nurv
