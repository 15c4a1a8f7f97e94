/*
 * Gathers one status snapshot from the sources after a fresh health probe. The probe is the only
 * suspension point, so the queue, photo, sync and update values are all read afterwards in one
 * uninterrupted run. The session is compared across that wait, and a changed one ends in an error
 * instead of a snapshot.
 */
#include "fiscal/companions/system_status_snapshot.h"

#include "core/base/errors.h"
#include "core/update/update_version.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/status/sync_status_counts.h"

namespace nurv {

namespace {

std::string apiLineOf(ApiConnectionStatus status) {
    if (status == ApiConnectionStatus::online) return kApiCheckedAvailableLine;
    if (status == ApiConnectionStatus::offline) return kApiCheckedUnavailableLine;
    // Any status other than online or offline reads as unconfirmed.
    return kApiUnconfirmedLine;
}

}  // namespace

std::string idleUpdateLine() {
    return std::string("Проверка сейчас не выполняется. Установлено ") + installedAppVersion;
}

QCoro::Task<SystemStatusSnapshot> buildSystemStatusSnapshot(std::shared_ptr<SystemStatusSources> sources) {
    // Taken before the probe suspends; read later, it could already belong to a new session.
    const std::int64_t generation = sources->sessionGeneration();
    co_await sources->probeServerHealth();
    SystemStatusSnapshot snapshot;
    if (sources->legacyBackend()) {
        snapshot.queueCounts[kLegacyPendingQueueKey] = countPendingLegacyOperations(sources->database());
        snapshot.pendingPhotos = countPendingLegacyPhotos(sources->database());
    } else {
        snapshot.queueCounts = countOutboxEventsByStatus(sources->database()).byStatus;
        snapshot.pendingPhotos = sources->countPendingClientPhotos();
    }
    // The generation also catches a sign-out followed by a new sign-in, when signedIn() is true
    // again.
    if (!sources->signedIn() || sources->sessionGeneration() != generation) throw StateError(kSessionChangedError);
    snapshot.apiLine = apiLineOf(sources->healthState());
    snapshot.syncInProgress = sources->manualSyncInProgress() || sources->backgroundSyncRunning();
    if (sources->updateInstalling())
        snapshot.updateLine = kUpdateInstallingLine;
    else if (sources->mandatoryUpdateCheckRunning())
        snapshot.updateLine = kUpdateCheckingLine;
    else
        snapshot.updateLine = idleUpdateLine();
    if (const std::optional<Instant> last = sources->lastSuccessfulSync()) snapshot.lastSuccessfulSync = last->toUtc();
    co_return snapshot;
}

}  // namespace nurv
