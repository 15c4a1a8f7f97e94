/*
 * Carries out a sync that a person or a saving screen asked for, and reports how it went. Legacy
 * work runs inside the shell's exclusive busy action; next generation work goes through the
 * coalescer, with a time limit when it confirms a business change. The manual flag is raised
 * before the first wait and lowered at the end while the shell is mounted, which keeps the
 * background flush and a second manual sync away. Failures are stored and handled after the try
 * block, because C++ does not allow co_await inside a catch handler.
 */
#include "core/async/async_time.h"
#include "core/errors/error_category_code.h"
#include "core/text/redaction.h"
#include "sync/pull/failure_text.h"
#include "sync/runs/sync_phase_failure_log.h"
#include "sync/triggers/sync_triggers.h"

#include <exception>

namespace nurv {

namespace {

// The first failure that blocks a run (any phase but catalog learning).
std::exception_ptr firstBlockingFailure(const SyncRunResult& run) {
    for (const SyncPhaseFailure& failure : run.failures) {
        if (failure.phase != kCatalogLearningPhase) return failure.error;
    }
    // Also the result when catalog learning is the only phase that failed, so such a run is
    // treated as unblocked.
    return nullptr;
}

}  // namespace

QCoro::Task<void> SyncTriggers::runManualSync(bool businessConfirmation) {
    if (services_.workspace().busy || services_.syncFields().manualSyncInProgress) co_return;
    if (services_.backendKind() == BackendKind::next) {
        co_await runNextManualSync(businessConfirmation);
        co_return;
    }
    if (services_.workspace().syncRunning) {
        if (services_.workspace().mounted) services_.showStatusNotice(std::string(kBackgroundSyncRunningText));
        co_return;
    }
    setManualSyncInProgress(true);
    // The lambda is no coroutine itself; it just returns the member's task, whose frame holds the
    // triggers object and does not depend on the lambda staying alive.
    std::function<QCoro::Task<void>()> action = [this]() { return runLegacyManualSync(); };
    std::exception_ptr failure;
    try {
        co_await services_.runExclusiveBusyAction(std::move(action));
    } catch (...) {
        failure = std::current_exception();
    }
    // Lowered before the rethrow, since the guard at the top would otherwise turn away later
    // manual syncs.
    if (services_.workspace().mounted) setManualSyncInProgress(false);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> SyncTriggers::runLegacyManualSync() {
    const LegacySyncResult result = co_await services_.sendLegacyOperations();
    const int photos = co_await services_.uploadLegacyClientPhotos();
    if ((result.changed || photos > 0) && services_.hasLegacyApiKey()) co_await reimportLegacySnapshot();
    // Comes after the re-import so the screens load the new snapshot, and runs even when nothing
    // was re-imported.
    co_await services_.reloadWorkspaceData();
    services_.appendDebugLog("legacy:manual sync operations=" + std::to_string(result.applied) +
                             " photos=" + std::to_string(photos));
    services_.showStatusNotice(legacySyncSummaryText(result.message, result.applied, photos));
}

QCoro::Task<void> SyncTriggers::runNextManualSync(bool businessConfirmation) {
    if (syncRunningWithoutActiveItem()) {
        if (services_.workspace().mounted) services_.showStatusNotice(std::string(kInitialSyncRunningText));
        co_return;
    }
    setManualSyncInProgress(true);
    // Set before the run so that a drawer refresh is due. The check after the run looks at the
    // flag again and refreshes only if it is still set, and only for a full manual sync.
    services_.workspace().drawerRefreshNeeded = true;

    std::exception_ptr failure;
    try {
        SyncRunRequest request;
        request.thorough = true;
        // A confirmation leaves out the optional phases, as its caller waits only a few seconds
        // for the result.
        request.includeOptionalPhases = !businessConfirmation;
        request.reason = businessConfirmation ? "business_confirmation" : "manual";
        SyncRunResult run;
        if (businessConfirmation) {
            // A longer run goes on in the coalescer; only this wait ends.
            run = co_await withDeadline(&services_.clock(), kBusinessConfirmationWait,
                                        services_.coalescer().requestSyncRun(request),
                                        "Business confirmation sync did not finish within 5 s");
        } else {
            run = co_await services_.coalescer().requestSyncRun(request);
        }
        logSyncPhaseFailures("manual", run, [this](const std::string& line) { services_.appendDebugLog(line); });
        const std::optional<PushResult> push = phaseResultOf<PushResult>(kBusinessPushPhase, run);
        if (!businessConfirmation && services_.workspace().drawerRefreshNeeded) {
            co_await services_.refreshCashDrawerState(1);
        }
        // A confirmation only marks the affected scopes, and only if data changed; the sync button
        // reloads the whole workspace regardless.
        if (businessConfirmation) {
            if (syncRunChangedData(run)) services_.markScopesDirty(scopesToMarkAfterRun(run));
        } else {
            co_await services_.reloadWorkspaceData();
        }
        // If the shell was unmounted during the run, this block is skipped, including its changes
        // to the success time and error code.
        if (services_.workspace().mounted) {
            const std::exception_ptr blocking = firstBlockingFailure(run);
            services_.appendDebugLog("next:manual sync " + syncCountsLogText(syncNoticeCountsOf(run)));
            services_.showStatusNotice(manualSyncSummaryText(syncNoticeCountsOf(run), blocking));
            co_await services_.reportRejectedQueuedOperations(push, "manual");
            const std::string code = lastSyncErrorCodeAfter(blocking, push ? push->failed : 0);
            if (code.empty()) {
                recordSyncSuccess();
            } else {
                services_.syncFields().lastSyncErrorCode = code;
                // Passes false because the summary notice above was already given the blocking
                // failure; a second notice would replace or repeat it.
                noteSessionRefusal(blocking, false);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    std::exception_ptr reportFailure;
    if (failure) {
        services_.syncFields().lastSyncErrorCode = errorCategoryCode(failure);
        services_.appendDebugLog(redactSecretText("next:manual scheduler error=" + failureText(failure) + "\n"));
        if (isSessionRefusal(failure) || isConnectionFailure(failure)) {
            // Nothing is lost, the changes wait. A business confirmation's
            // caller tells what became of its change (its 5 s wait ending
            // included); a manual sync says it in the status line.
            noteSessionRefusal(failure, false);
            if (!businessConfirmation && services_.workspace().mounted) {
                // The counts are all defaults because the failure left no run result to take
                // numbers from.
                services_.showStatusNotice(manualSyncSummaryText(SyncNoticeCounts{}, failure));
            }
        } else {
            try {
                co_await services_.showOperationError(std::string(kManualSyncFailedTitle), failure);
            } catch (...) {
                // Kept rather than thrown at once, so that an error while showing the dialog can't
                // skip lowering the manual flag. Only this error leaves the method; the sync
                // failure itself has been reported by then.
                reportFailure = std::current_exception();
            }
        }
    }
    if (services_.workspace().mounted) setManualSyncInProgress(false);
    if (reportFailure) std::rethrow_exception(reportFailure);
}

}  // namespace nurv
