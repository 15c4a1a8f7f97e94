#pragma once
// The status line notices of the sync flows, the error code that the
// shell keeps after each sync ("lastSyncErrorCode"), and the two failures
// a person must be told about in plain words: no connection, and a
// session the server refused.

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

// The server refused the signed-in session: nothing leaves the computer
// until the user signs in again.
inline constexpr std::string_view kSignInAgainText =
    "Сервер не принял вход: выйдите и войдите снова, а изменения пока сохранены на компьютере.";
// The server cannot be reached: the changes wait on the computer.
inline constexpr std::string_view kSyncOfflineText =
    "Нет связи с сервером: изменения сохранены на компьютере и уйдут, когда связь появится.";

inline constexpr std::string_view kServerRejectedOperationsCode = "server_rejected_operations";

// The server refused the session itself: a 401 that is not about the
// device, or the session ended after its token refresh was refused.
bool isSessionRefusal(const std::exception_ptr& failure);
// The server could not be reached: a network failure or a time-out.
bool isConnectionFailure(const std::exception_ptr& failure);

// "Данные обновлены с сервера."; the numbers go to the log
// (syncCountsLogText).
std::string backgroundSyncSummaryText(const SyncNoticeCounts& counts);

// One sentence on how the manual sync ended, by the first failure that
// blocked it (none when every phase ran): the session refused, no
// connection, another failure, changes the server refused, or done.
std::string manualSyncSummaryText(const SyncNoticeCounts& counts, const std::exception_ptr& blockingFailure);

// The numbers of a run for the log: "pushed A/S, rejected F, photos P,
// pulled C" and ", failed probes N" when probes failed.
std::string syncCountsLogText(const SyncNoticeCounts& counts);

// The legacy send result's message; the numbers go to the log.
std::string legacySyncSummaryText(std::string_view resultMessage, std::int64_t appliedOperations,
                                  std::int64_t uploadedPhotos);

// "Данные загружены с сервера."; the numbers go to the log.
std::string bootstrapSummaryText(std::int64_t rowsTaken, std::int64_t points, std::int64_t clients);

// The error code after a sync: errorCategoryCode of the blocking failure
// when there was one; else "server_rejected_operations" when the push had
// failed events; else the empty text (a sync that succeeded).
std::string lastSyncErrorCodeAfter(const std::exception_ptr& blockingFailure, std::int64_t pushFailed);

}  // namespace nurv
