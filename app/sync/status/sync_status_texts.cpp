#include "sync/status/sync_status_texts.h"

#include "core/errors/error_category_code.h"

namespace nurv {

namespace {

std::string countsText(const SyncNoticeCounts& counts) {
    std::string text = "отправлено " + std::to_string(counts.pushApplied) + "/" + std::to_string(counts.pushSent) +
                       ", отклонено " + std::to_string(counts.pushFailed) + ", фото " +
                       std::to_string(counts.photosUploaded) + ", принято " + std::to_string(counts.pullAppliedChanges);
    if (counts.pushProbeFailed > 0) text += ", старых проверок: " + std::to_string(counts.pushProbeFailed);
    return text;
}

}  // namespace

std::string backgroundSyncSummaryText(const SyncNoticeCounts& counts) {
    return "Фоновая синхронизация: " + countsText(counts);
}

std::string manualSyncSummaryText(const SyncNoticeCounts& counts, bool blockingPhaseFailed) {
    const bool partial = blockingPhaseFailed || counts.pushFailed > 0;
    return std::string(partial ? "Next API: синхронизация выполнена частично" : "Next API: синхронизация завершена") +
           ", " + countsText(counts);
}

std::string legacySyncSummaryText(std::string_view resultMessage, std::int64_t appliedOperations,
                                  std::int64_t uploadedPhotos) {
    return std::string(resultMessage) + ": операций " + std::to_string(appliedOperations) + ", фото " +
           std::to_string(uploadedPhotos);
}

std::string bootstrapSummaryText(std::int64_t rowsTaken, std::int64_t points, std::int64_t clients) {
    return "Next API: bootstrap " + std::to_string(rowsTaken) + ", точки " + std::to_string(points) + ", клиенты " +
           std::to_string(clients);
}

std::string lastSyncErrorCodeAfter(const std::exception_ptr& blockingFailure, std::int64_t pushFailed) {
    if (blockingFailure) return errorCategoryCode(blockingFailure);
    if (pushFailed > 0) return std::string(kServerRejectedOperationsCode);
    return {};
}

}  // namespace nurv
