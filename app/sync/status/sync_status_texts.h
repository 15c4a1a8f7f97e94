#pragma once
// The status line notices of the sync flows and the error code that the
// shell keeps after each sync ("lastSyncErrorCode").

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace nurv {

// The numbers a summary reports, taken from the run's phase results; a
// phase without a result counts 0.
struct SyncNoticeCounts {
    std::int64_t pushApplied = 0;
    std::int64_t pushSent = 0;
    std::int64_t pushFailed = 0;
    std::int64_t pushProbeFailed = 0;
    std::int64_t photosUploaded = 0;
    std::int64_t pullAppliedChanges = 0;
};

// Shown by the manual sync while the post-login refresh or a background
// sync already runs (the "…" is U+2026).
inline constexpr std::string_view kInitialSyncRunningText = "Идёт первичная синхронизация…";
inline constexpr std::string_view kBackgroundSyncRunningText = "Идёт фоновая синхронизация…";

inline constexpr std::string_view kServerRejectedOperationsCode = "server_rejected_operations";

// "Фоновая синхронизация: отправлено A/S, отклонено F, фото P, принято C"
// and ", старых проверок: N" when probes failed.
std::string backgroundSyncSummaryText(const SyncNoticeCounts& counts);

// "Next API: синхронизация выполнена частично" when a phase failed in a
// blocking way or the push had failed events, else "Next API: синхронизация
// завершена"; then the counts as in the background summary.
std::string manualSyncSummaryText(const SyncNoticeCounts& counts, bool blockingPhaseFailed);

// The legacy send result's message + ": операций " + applied + ", фото " +
// uploaded photos.
std::string legacySyncSummaryText(std::string_view resultMessage, std::int64_t appliedOperations,
                                  std::int64_t uploadedPhotos);

// "Next API: bootstrap " + rows + ", точки " + points + ", клиенты " + clients.
std::string bootstrapSummaryText(std::int64_t rowsTaken, std::int64_t points, std::int64_t clients);

// The error code after a sync: errorCategoryCode of the blocking failure
// when there was one; else "server_rejected_operations" when the push had
// failed events; else the empty text (a sync that succeeded).
std::string lastSyncErrorCodeAfter(const std::exception_ptr& blockingFailure, std::int64_t pushFailed);

}  // namespace nurv
