#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/errors/error_category_code.h"
#include "sync/pull/failure_text.h"
#include "sync/runs/sync_phase_failure_log.h"
#include "sync/runs/sync_run_phases.h"
#include "sync/triggers/sync_triggers.h"

#include <exception>

namespace nurv {

QCoro::Task<Json> SyncTriggers::runSupportSync(bool snapshot) {
    std::exception_ptr failure;
    Json result;
    try {
        result = co_await runSupportSyncSteps(snapshot);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        services_.syncFields().lastSyncErrorCode = errorCategoryCode(failure);
        std::rethrow_exception(failure);
    }
    co_return result;
}

QCoro::Task<Json> SyncTriggers::runSupportSyncSteps(bool snapshot) {
    const Instant deadline = services_.clock().now() + kSupportSyncBusyWait;
    while (services_.workspace().busy || syncRunningWithoutActiveItem()) {
        if (services_.clock().now() >= deadline) throw DeadlineExceededError(std::string(kSupportSyncBusyText));
        co_await sleepFor(&services_.clock(), kSupportSyncBusyPoll);
    }

    SyncRunRequest request;
    request.thorough = true;
    request.forceSnapshot = snapshot;
    request.includeOptionalPhases = true;
    request.reason = snapshot ? "support_snapshot" : "support_sync";
    SyncRunServices* phases = &services_.runServices();
    std::function<QCoro::Task<SyncRunResult>(RunBudget)> job = [phases, request](RunBudget budget) {
        return runSyncPhases(phases, request, budget);
    };
    const SyncRunResult run = co_await services_.coalescer().runExclusiveSyncJob<SyncRunResult>(std::move(job));
    logSyncPhaseFailures("support", run, [this](const std::string& line) { services_.appendDebugLog(line); });

    for (const SyncPhaseFailure& failure : run.failures) {
        if (failure.phase == kCatalogLearningPhase) continue;
        // what-for-code: the support command's answer, read by the support side
        throw StateError("Sync phase " + failure.phase + " failed: " + failureText(failure.error));
    }
    const std::optional<PushResult> push = phaseResultOf<PushResult>(kBusinessPushPhase, run);
    const std::optional<PullResult> pull = phaseResultOf<PullResult>(kPullPhase, run);
    std::optional<SnapshotPhaseResult> snapshotResult =
        phaseResultOf<SnapshotPhaseResult>(kAuthoritativeSnapshotPhase, run);
    if (!snapshotResult) snapshotResult = phaseResultOf<SnapshotPhaseResult>(kBindingSnapshotPhase, run);
    if (!push || !pull) throw StateError(std::string(kRequiredPhasesMissingText));
    if (push->failed > 0) throw StateError("Server rejected " + std::to_string(push->failed) + " queued operations");

    recordSyncSuccess();
    if (syncRunChangedData(run)) services_.markScopesDirty(scopesToMarkAfterRun(run));

    Json answer = Json::object();
    answer["sent"] = push->sent;
    answer["applied"] = push->applied;
    answer["photos"] = phaseResultOf<int>(kClientPhotosPhase, run).value_or(0);
    answer["pulled"] = pull->applied;
    if (snapshotResult) {
        answer["snapshot_applied"] = snapshotResult->rowsWritten;
        answer["snapshot_removed"] = snapshotResult->rowsDeleted;
    }
    answer["cursor"] = pull->cursor;
    co_return answer;
}

}  // namespace nurv
