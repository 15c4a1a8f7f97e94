#include "sync/runs/sync_run_result.h"

namespace nurv {

const SyncPhaseResult* SyncRunResult::find(const std::string& phase) const {
    for (const auto& entry : results) {
        if (entry.first == phase) return &entry.second;
    }
    return nullptr;
}

bool pushTouchedScopes(const PushResult& push) { return push.reconciled || !push.changedScopes.empty(); }

bool syncRunChangedData(const SyncRunResult& run) {
    const PushResult push = phaseResultOf<PushResult>(kBusinessPushPhase, run).value_or(PushResult{});
    const PullResult pull = phaseResultOf<PullResult>(kPullPhase, run).value_or(PullResult{});
    const SnapshotPhaseResult snapshot =
        phaseResultOf<SnapshotPhaseResult>(kAuthoritativeSnapshotPhase, run).value_or(SnapshotPhaseResult{});
    const int photos = phaseResultOf<int>(kClientPhotosPhase, run).value_or(0);
    return !run.changedScopes.empty() || push.sent >= 1 || push.failed >= 1 || push.applied >= 1 ||
           push.probeApplied >= 1 || pushTouchedScopes(push) || photos >= 1 || snapshot.rowsWritten >= 1 ||
           snapshot.rowsDeleted >= 1 || pull.applied >= 1;
}

std::set<std::string> scopesToMarkAfterRun(const SyncRunResult& run) {
    if (!syncRunChangedData(run)) return {};
    if (run.changedScopes.empty()) return {kSyncStatusScope};
    return run.changedScopes;
}

bool hasBlockingPhaseFailure(const SyncRunResult& run) {
    for (const SyncPhaseFailure& failure : run.failures) {
        if (failure.phase != kCatalogLearningPhase) return true;
    }
    return false;
}

}  // namespace nurv
