/*
 * Feeds the outcome of one coalesced sync run into the shell's status fields, dirty scopes and
 * debug log. Changed data is marked and rejected operations are reported before the run is judged,
 * so a run that ends incomplete still delivers what it brought. An exception from these steps is
 * caught and becomes an error code and a log line.
 */
#include "sync/triggers/business_auto_confirmation.h"

#include "core/errors/error_category_code.h"
#include "core/text/redaction.h"
#include "sync/pull/failure_text.h"
#include "sync/runs/sync_phase_failure_log.h"
#include "sync/status/sync_status_texts.h"

#include <exception>

namespace nurv {

// The id is taken by value, so the coroutine keeps its own copy while suspended; it serves the log
// lines and is not part of the run request.
QCoro::Task<void> runBusinessAutoConfirmation(SyncTriggerServices& services, std::string operationId) {
    std::exception_ptr failure;
    try {
        SyncRunRequest request;
        request.thorough = true;
        request.reason = kBusinessAutoConfirmationReason;
        const SyncRunResult run = co_await services.coalescer().requestSyncRun(request);
        logSyncPhaseFailures(kBusinessAutoConfirmationReason, run,
                             [&services](const std::string& line) { services.appendDebugLog(line); });
        if (syncRunChangedData(run)) services.markScopesDirty(scopesToMarkAfterRun(run));
        const std::optional<PushResult> push = phaseResultOf<PushResult>(kBusinessPushPhase, run);
        co_await services.reportRejectedQueuedOperations(push, kBusinessAutoConfirmationReason);
        // The loop returns at the first failure outside catalog learning. If catalog learning and
        // then the pull failed, the pull's error gives the code.
        for (const SyncPhaseFailure& phase : run.failures) {
            if (phase.phase == kCatalogLearningPhase) continue;
            services.syncFields().lastSyncErrorCode = errorCategoryCode(phase.error);
            services.appendDebugLog(
                redactSecretText("business_auto_confirmation:incomplete operation_id=" + operationId +
                                 " phase=" + phase.phase + " error=" + failureText(phase.error)));
            co_return;
        }
        // The push phase can complete with refused operations: failed = 2 stores the rejection
        // code and leaves the last success time as it was.
        if (push && push->failed > 0) {
            services.syncFields().lastSyncErrorCode = std::string(kServerRejectedOperationsCode);
            co_return;
        }
        services.syncFields().lastSyncSucceededAt = services.clock().now();
        services.syncFields().lastSyncErrorCode.clear();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        services.syncFields().lastSyncErrorCode = errorCategoryCode(failure);
        // C++ exceptions carry no stack trace: the line ends after the break.
        services.appendDebugLog(redactSecretText("business_auto_confirmation:queued operation_id=" + operationId +
                                                 " error=" + failureText(failure) + "\n"));
    }
}

}  // namespace nurv
