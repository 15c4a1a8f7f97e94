/*
 * Chooses the sentence, log line or error code that reports how a sync ended. The failure arrives
 * as an exception_ptr and is sorted by isSessionRefusal and isConnectionFailure; a null pointer
 * means that nothing blocked the run. The manual summary and the error code both rank a blocking
 * failure above events the server rejected.
 */
#include "sync/status/sync_status_texts.h"

#include "core/base/errors.h"
#include "core/errors/error_category_code.h"
#include "session/records/session_texts.h"
#include "sync/pull/device_recovery.h"

namespace nurv {

// The stored exception is thrown again because its type can be read only in a catch clause. A 401
// that isDeviceRejection recognises is not a session refusal, and exceptions of other types end in
// false without leaving the function.
bool isSessionRefusal(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        return error.status() == 401 && !isDeviceRejection(error);
    } catch (const StateError& error) {
        // The ended session is known only by its message, so code that throws it must use
        // kSessionExpiredText exactly. The string_view makes this a comparison of characters, not
        // of pointers.
        return std::string_view(error.what()) == kSessionExpiredText;
    } catch (...) {
    }
    return false;
}

bool isConnectionFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    const std::string code = errorCategoryCode(failure);
    return code == "network_unavailable" || code == "timeout";
}

std::string syncCountsLogText(const SyncNoticeCounts& counts) {
    std::string text = "pushed " + std::to_string(counts.pushApplied) + "/" + std::to_string(counts.pushSent) +
                       ", rejected " + std::to_string(counts.pushFailed) + ", photos " +
                       std::to_string(counts.photosUploaded) + ", pulled " + std::to_string(counts.pullAppliedChanges);
    if (counts.pushProbeFailed > 0) text += ", failed probes " + std::to_string(counts.pushProbeFailed);
    return text;
}

std::string backgroundSyncSummaryText(const SyncNoticeCounts&) { return "Данные обновлены с сервера."; }

// The order of the checks is the priority: the last failure sentence fits any exception and would
// hide the two specific ones if it came first. With a time-out and pushFailed at 2, the person
// reads about the connection, not about the rejected changes.
std::string manualSyncSummaryText(const SyncNoticeCounts& counts, const std::exception_ptr& blockingFailure) {
    if (isSessionRefusal(blockingFailure)) return std::string(kSignInAgainText);
    if (isConnectionFailure(blockingFailure)) return std::string(kSyncOfflineText);
    if (blockingFailure) return "Синхронизация прошла не полностью: часть данных не обновилась, попробуйте ещё раз.";
    if (counts.pushFailed > 0) return "Синхронизация завершена, но сервер отклонил часть изменений.";
    return "Синхронизация завершена.";
}

std::string legacySyncSummaryText(std::string_view resultMessage, std::int64_t, std::int64_t) {
    return std::string(resultMessage);
}

std::string bootstrapSummaryText(std::int64_t, std::int64_t, std::int64_t) { return "Данные загружены с сервера."; }

std::string lastSyncErrorCodeAfter(const std::exception_ptr& blockingFailure, std::int64_t pushFailed) {
    if (blockingFailure) return errorCategoryCode(blockingFailure);
    if (pushFailed > 0) return std::string(kServerRejectedOperationsCode);
    return {};
}

}  // namespace nurv
