/*
 * Runs the automatic and background side of synchronisation for both backend generations. The
 * flush checks that the workspace is idle, counts pending work and hands over to the tick, which
 * checks again and branches: the next generation asks the coalescer for a run, the legacy one
 * sends its queue, uploads photos and may re-import the snapshot under its own running flag. Both
 * branches turn their result into the shared status fields that the manual sync also reads and
 * writes. State is read afresh after suspensions, since the user may have started work or the
 * shell may have been unmounted meanwhile.
 */
#include "sync/triggers/sync_triggers.h"

#include "core/base/text.h"
#include "core/errors/error_category_code.h"
#include "core/text/redaction.h"
#include "sync/pull/failure_text.h"
#include "sync/runs/sync_phase_failure_log.h"
#include "sync/triggers/business_auto_confirmation.h"

#include <exception>

namespace nurv {

namespace {

// The comparison with this value is strict: 14 s after a guarded action syncing still waits, at
// exactly 15 s it may start.
constexpr Duration kQuietAfterGuardedAction = std::chrono::seconds(15);

}  // namespace

SyncNoticeCounts syncNoticeCountsOf(const SyncRunResult& run) {
    SyncNoticeCounts counts;
    if (const std::optional<PushResult> push = phaseResultOf<PushResult>(kBusinessPushPhase, run)) {
        counts.pushApplied = push->applied;
        counts.pushSent = push->sent;
        counts.pushFailed = push->failed;
        counts.pushProbeFailed = push->probeFailed;
    }
    if (const std::optional<PullResult> pull = phaseResultOf<PullResult>(kPullPhase, run)) {
        counts.pullAppliedChanges = pull->applied;
    }
    counts.photosUploaded = phaseResultOf<int>(kClientPhotosPhase, run).value_or(0);
    return counts;
}

bool SyncTriggers::userOperationRecentlyFinished() {
    const std::optional<Instant>& ended = services_.workspace().lastGuardedActionEndedAt;
    // When no guarded action has ended yet there is no time to compare, and the answer is false.
    return ended && services_.clock().now() - *ended < kQuietAfterGuardedAction;
}

bool SyncTriggers::workspaceIdleForSync() {
    const WorkspaceRefreshState& workspace = services_.workspace();
    return workspace.mounted && !workspace.busy && !services_.syncFields().manualSyncInProgress &&
           !userOperationRecentlyFinished();
}

// Tells a run outside the coalescer from one inside it. The first must be left alone; the second
// is no obstacle, because a new request goes through the same coalescer.
bool SyncTriggers::syncRunningWithoutActiveItem() {
    return services_.workspace().syncRunning && !services_.coalescer().hasActiveItem();
}

bool SyncTriggers::canRunManualSyncShortcut() {
    if (!services_.workspace().mounted || !services_.signedInRole()) return false;
    return services_.shellRouteIsCurrent();
}

void SyncTriggers::recordSyncSuccess() {
    services_.syncFields().lastSyncSucceededAt = services_.clock().now();
    services_.syncFields().lastSyncErrorCode.clear();
    // The rebuild happens only when the refusal mark really changes, so ordinary successes don't
    // redraw the screen for it.
    if (services_.syncFields().sessionRefused) {
        services_.rebuild([this] { services_.syncFields().sessionRefused = false; });
    }
}

void SyncTriggers::noteSessionRefusal(const std::exception_ptr& failure, bool announce) {
    // Leaving when the mark is already set keeps repeated failing ticks from showing the sign-in
    // notice again and again; recordSyncSuccess lowers the mark and so arms the notice anew.
    if (!isSessionRefusal(failure) || services_.syncFields().sessionRefused) return;
    services_.rebuild([this] { services_.syncFields().sessionRefused = true; });
    if (announce && services_.workspace().mounted) services_.showStatusNotice(std::string(kSignInAgainText));
}

void SyncTriggers::setManualSyncInProgress(bool value) {
    services_.rebuild([this, value] { services_.syncFields().manualSyncInProgress = value; });
}

QCoro::Task<void> SyncTriggers::autoSyncFlush() {
    if (!workspaceIdleForSync()) co_return;
    const bool next = services_.backendKind() == BackendKind::next;
    // The legacy generation has no coalescer to merge with, so there any running sync stops the
    // flush.
    if (next ? syncRunningWithoutActiveItem() : services_.workspace().syncRunning) co_return;

    std::int64_t pending = 0;
    try {
        // In the next generation the sum does not decide whether to run, since a run can also pull
        // changes: with 0 pending the tick still goes ahead. Only a failed count ends the flush
        // here. The legacy generation needs a sum above 0.
        pending = next ? services_.countPendingOutboxEvents() + services_.countPendingClientPhotos()
                       : services_.countPendingLegacyOperations() + services_.countPendingLegacyPhotos();
    } catch (...) {
        co_return;  // counting failed: try again at the next tick
    }

    const WorkspaceRefreshState& workspace = services_.workspace();
    const bool run = next ? workspaceIdleForSync()
                          : pending > 0 && workspace.mounted && !workspace.busy && !workspace.syncRunning &&
                                !userOperationRecentlyFinished();
    if (!run) co_return;
    std::exception_ptr failure;
    try {
        co_await runBackgroundSyncTick();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) services_.appendDebugLog(redactSecretText("auto sync flush skipped: " + failureText(failure)));
}

QCoro::Task<void> SyncTriggers::sendStoredOperationsNow() {
    if (services_.backendKind() != BackendKind::next) co_return;
    const std::optional<std::string> role = services_.signedInRole();
    // Stricter than the background tick: with nobody signed in this returns, while the tick stops
    // only for the partner role.
    if (!role || normalizedKey(*role) == "partner") co_return;
    std::int64_t pending = 0;
    try {
        pending = services_.countPendingOutboxEvents();
    } catch (...) {
        co_return;  // counting failed: the next flush sends it
    }
    // The word "queued" takes the place of an operation id in the log, because the run covers
    // whatever the outbox holds rather than one operation.
    if (pending > 0) co_await runBusinessAutoConfirmation(services_, "queued");
}

QCoro::Task<void> SyncTriggers::runBackgroundSyncTick() {
    const std::optional<std::string> role = services_.signedInRole();
    if (role && normalizedKey(*role) == "partner") co_return;
    // Checked again although the flush has just done so, because this method is public and can be
    // called without it.
    if (!workspaceIdleForSync()) co_return;
    if (services_.backendKind() == BackendKind::next) {
        if (services_.workspace().syncRunning && !services_.coalescer().hasActiveItem()) co_return;
        co_await runNextBackgroundTick();
    } else {
        if (services_.workspace().syncRunning) co_return;
        co_await runLegacyBackgroundTick();
    }
}

QCoro::Task<void> SyncTriggers::runNextBackgroundTick() {
    std::exception_ptr failure;
    try {
        SyncRunRequest request;
        request.includeOptionalPhases = true;
        request.reason = "timer";
        const SyncRunResult run = co_await services_.coalescer().requestSyncRun(request);
        logSyncPhaseFailures("background", run, [this](const std::string& line) { services_.appendDebugLog(line); });
        const std::optional<PushResult> push = phaseResultOf<PushResult>(kBusinessPushPhase, run);
        // Scopes are marked even if a phase failed, because other phases may already have changed
        // local data. A run that changed nothing shows no notice.
        if (syncRunChangedData(run)) {
            services_.markScopesDirty(scopesToMarkAfterRun(run));
            services_.appendDebugLog("next:background sync " + syncCountsLogText(syncNoticeCountsOf(run)));
            if (services_.workspace().mounted) {
                services_.showStatusNotice(backgroundSyncSummaryText(syncNoticeCountsOf(run)));
            }
        }
        co_await services_.reportRejectedQueuedOperations(push, "background");
        const std::optional<Instant> started = services_.inventoryCategoryRefreshStartedAt();
        // With no earlier start the refresh is requested at once; otherwise a start 299 s ago is
        // too recent and one 300 s ago is old enough.
        if (!started || services_.clock().now() - *started >= kInventoryCategoryRefreshAge) {
            services_.refreshInventoryCategoriesThrottled();
        }
        const int pushFailed = push ? push->failed : 0;
        if (hasBlockingPhaseFailure(run) || pushFailed > 0) {
            // When no phase failed but the push had, say, 3 failed operations, there is no
            // exception to classify, so the fixed rejection code is stored.
            services_.syncFields().lastSyncErrorCode = !run.failures.empty()
                                                           ? errorCategoryCode(run.failures.front().error)
                                                           : std::string(kServerRejectedOperationsCode);
            noteSessionRefusal(run.failures.empty() ? nullptr : run.failures.front().error);
        } else {
            recordSyncSuccess();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached when the request or the handling of its result threw. The error stops here, so the
    // timer's caller doesn't see it.
    if (failure) {
        services_.syncFields().lastSyncErrorCode = errorCategoryCode(failure);
        noteSessionRefusal(failure);
        // C++ exceptions carry no stack trace: the line ends after the break.
        services_.appendDebugLog(redactSecretText("background scheduler skipped: " + failureText(failure) + "\n"));
    }
}

QCoro::Task<void> SyncTriggers::reimportLegacySnapshot() {
    for (LegacyReimport step :
         {LegacyReimport::clients, LegacyReimport::bookings, LegacyReimport::repairs, LegacyReimport::services,
          LegacyReimport::parts, LegacyReimport::employees, LegacyReimport::users, LegacyReimport::cashTables,
          LegacyReimport::rentalDashboard, LegacyReimport::rentals}) {
        // Only the rental dashboard step gets the current point, read just before that step; the
        // others get an empty string.
        const std::string point =
            step == LegacyReimport::rentalDashboard ? services_.currentPointExternalId() : std::string();
        // Each import finishes before the next begins. If one throws, the remaining steps are
        // skipped and the error goes to the caller.
        co_await services_.runLegacyImport(step, point);
    }
}

QCoro::Task<void> SyncTriggers::runLegacyBackgroundTick() {
    // Raised before the first suspension, so a second tick that starts while this one waits sees
    // the flag and returns.
    services_.workspace().syncRunning = true;
    std::exception_ptr failure;
    try {
        const LegacySyncResult result = co_await services_.sendLegacyOperations();
        const int photos = co_await services_.uploadLegacyClientPhotos();
        const WorkspaceRefreshState& workspace = services_.workspace();
        // The user may have started or just finished an action during the sending. The re-import
        // is then skipped and every scope is marked instead, with no notice and no success time
        // recorded.
        if (!workspace.mounted || workspace.busy || userOperationRecentlyFinished()) {
            services_.markScopesDirty({"*"});
        } else {
            // Re-importing is worth it only if something reached the server: no changed operations
            // but 2 uploaded photos is enough, provided an API key exists.
            if ((result.changed || photos > 0) && services_.hasLegacyApiKey()) {
                co_await reimportLegacySnapshot();
            }
            // The re-import can suspend for long, so the shell may be gone by now; in that case
            // success isn't recorded either.
            if (services_.workspace().mounted) {
                services_.markScopesDirty({"*"});
                if (services_.workspace().mounted) {
                    services_.appendDebugLog("legacy:background sync operations=" + std::to_string(result.applied) +
                                             " photos=" + std::to_string(photos));
                    services_.showStatusNotice(legacySyncSummaryText(result.message, result.applied, photos));
                }
                recordSyncSuccess();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        services_.syncFields().lastSyncErrorCode = errorCategoryCode(failure);
        services_.appendDebugLog(redactSecretText("background sync skipped: " + failureText(failure)));
    }
    // The handler above swallows exceptions from the work, so both outcomes arrive here. A flag
    // left raised would block later legacy syncs.
    services_.workspace().syncRunning = false;
}

}  // namespace nurv
