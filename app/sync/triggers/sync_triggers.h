#pragma once
// What starts synchronisation: the 45 s automatic flush and its background
// tick, the manual sync of the sync button, the F5 key and business
// confirmations, and the sync that remote support orders. In the next
// generation every trigger goes through the sync run coalescer; in the
// legacy generation the triggers send the legacy queue and re-import.

#include "core/base/json.h"
#include "sync/status/sync_status_texts.h"
#include "sync/triggers/sync_trigger_services.h"

#include <QCoroTask>

#include <string_view>

namespace nurv {

inline constexpr Duration kAutoSyncFlushInterval = std::chrono::seconds(45);
inline constexpr Duration kBusinessConfirmationWait = std::chrono::seconds(5);
inline constexpr Duration kSupportSyncBusyWait = std::chrono::seconds(30);
inline constexpr Duration kSupportSyncBusyPoll = std::chrono::milliseconds(100);
inline constexpr Duration kInventoryCategoryRefreshAge = std::chrono::seconds(300);
inline constexpr std::string_view kManualSyncFailedTitle = "Синхронизация не завершена";
inline constexpr std::string_view kSupportSyncBusyText = "Application remained busy for support sync";
inline constexpr std::string_view kRequiredPhasesMissingText = "Required sync phases did not complete";

// The numbers of a run's summary notices: push, pull and photo results, 0
// for a phase without a result.
SyncNoticeCounts syncNoticeCountsOf(const SyncRunResult& run);

class SyncTriggers {
public:
    explicit SyncTriggers(SyncTriggerServices& services) : services_(services) {}

    // The 45 s timer's body; never fails.
    QCoro::Task<void> autoSyncFlush();
    // After a person's action: in the next generation, what the outbox holds
    // undelivered goes out at once in one "business_auto_confirmation" run
    // (merged with a run already waiting), not at the next flush; never
    // fails.
    QCoro::Task<void> sendStoredOperationsNow();
    // One background sync step; never fails.
    QCoro::Task<void> runBackgroundSyncTick();
    // The sync button and F5 (B false), and screens confirming a saved
    // change (B true); shows its own errors.
    QCoro::Task<void> runManualSync(bool businessConfirmation = false);
    // The remote support commands "force_sync" and "authoritative_snapshot":
    // {"sent", "applied", "photos", "pulled", "snapshot_applied",
    // "snapshot_removed", "cursor"}.
    QCoro::Task<Json> runSupportSync(bool snapshot);

    // False when the shell is not mounted or nobody is signed in; else true
    // unless a dialog or route lies above the shell's route.
    bool canRunManualSyncShortcut();
    // Mounted, not busy, no manual sync, no guarded action ended < 15 s ago.
    bool workspaceIdleForSync();

private:
    bool userOperationRecentlyFinished();
    bool syncRunningWithoutActiveItem();
    QCoro::Task<void> runNextBackgroundTick();
    QCoro::Task<void> runLegacyBackgroundTick();
    QCoro::Task<void> runNextManualSync(bool businessConfirmation);
    QCoro::Task<void> runLegacyManualSync();
    QCoro::Task<void> reimportLegacySnapshot();
    QCoro::Task<Json> runSupportSyncSteps(bool snapshot);
    void recordSyncSuccess();
    // Marks the session refused when the failure says the server refused
    // it, and tells the user once (unless `announce` is false: the caller
    // says it itself).
    void noteSessionRefusal(const std::exception_ptr& failure, bool announce = true);
    void setManualSyncInProgress(bool value);

    SyncTriggerServices& services_;
};

}  // namespace nurv
