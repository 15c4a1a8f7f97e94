#include "core/errors/person_error_text.h"
#include "core/update/app_update_service.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/database/main_database.h"
#include "core/update/update_housekeeping.h"

#include <fstream>

namespace nurv {

namespace {

std::int64_t fileBytes(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace

QCoro::Task<void> AppUpdateService::installUpdate(UpdateManifest manifest, bool mandatory,
                                                  UpdateProgressListener listener) {
    UpdateShellFlags& flags = shell_.updateFlags();
    if (flags.updateInstalling) co_return;
    flags.updateInstalling = true;
    if (shell_.viewMounted()) shell_.busyFlag() = true;
    const UpdateProgressListener report = [this, listener](const std::string& text) {
        if (listener) listener(text);
        if (shell_.viewMounted()) shell_.showStatusText(text);
    };
    auto finish = [this] {
        shell_.updateFlags().updateInstalling = false;
        if (shell_.viewMounted()) shell_.busyFlag() = false;
    };

    std::exception_ptr failure;
    try {
        log("app_update:start version=" + manifest.version + " mandatory=" + (mandatory ? "true" : "false") +
            " url=" + urlWithoutQuery(manifest.packageUrl));

        std::exception_ptr flushFailure;
        try {
            QCoro::Task<void> flush = flushQueuesBeforeUpdate(report);
            co_await withDeadline(&clock_, kQueueFlushLimit, std::move(flush),
                                  std::string("Queue flush before the update took longer than 30 s."));
        } catch (...) {
            flushFailure = std::current_exception();
        }
        if (flushFailure) {
            log("app_update:pre_sync_ignored " + exceptionText(flushFailure));
            report("Очередь не успела отправиться быстро, продолжаю обновление...");
        }

        std::optional<std::filesystem::path> backup;
        if (parts_.database != nullptr) {
            std::exception_ptr backupFailure;
            try {
                backup = parts_.database->backupDatabaseForUpdate(manifest.version, clock_.now());
            } catch (...) {
                backupFailure = std::current_exception();
            }
            if (backupFailure) {
                log("app_update:backup_failed " + exceptionText(backupFailure));
                report("Не ставлю обновление: не удалось сохранить базу. " + personErrorText(backupFailure));
                std::rethrow_exception(backupFailure);
            }
        }
        if (backup) {
            log("app_update:backup_done dir=" + backup->string());
            report("Локальная база сохранена перед обновлением.");
        }

        report((mandatory ? "Скачиваю обязательное обновление " : "Скачиваю обновление ") + manifest.version + "...");
        log("app_update:download_start version=" + manifest.version + " url=" + urlWithoutQuery(manifest.packageUrl));
        // Named before the wait: a temporary argument of a co_await is not
        // safe with every compiler.
        DownloadProgress percent = [report](std::int64_t received, std::optional<std::int64_t> total) {
            if (std::optional<std::string> text = downloadPercentText(received, total)) report(*text);
        };
        const std::filesystem::path installer = co_await downloadUpdatePackage(manifest, std::move(percent));
        log("app_update:download_done path=" + installer.string() + " bytes=" + std::to_string(fileBytes(installer)));
        report("Обновление скачано. Перезапускаю приложение...");
        log("app_update:install_start path=" + installer.string());
        co_await startUpdateHandoff(installer, manifest);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log("app_update:error " + exceptionText(failure));
        report(personErrorText(failure));
        finish();
        std::rethrow_exception(failure);
    }
    finish();
}

QCoro::Task<void> AppUpdateService::flushQueuesBeforeUpdate(UpdateProgressListener report) {
    if (parts_.queues == nullptr) co_return;
    if (parts_.queues->backendKind() == BackendKind::next) {
        co_await flushNext(report);
    } else {
        co_await flushLegacy(report);
    }
}

QCoro::Task<void> AppUpdateService::flushNext(const UpdateProgressListener& report) {
    UpdateQueueServices& queues = *parts_.queues;
    const int pending = co_await queues.countPendingOutboxEvents() + co_await queues.countPendingClientPhotos();
    if (pending == 0) co_return;
    report("Перед обновлением отправляю очередь: " + std::to_string(pending));
    co_await queues.ensureSyncDeviceRegistration();
    const UpdatePushCounts push = co_await queues.pushOutboxEventsForced();
    const int photos = co_await queues.uploadPendingClientPhotos();
    const int pulled = co_await queues.syncThenRefreshCashDrawer();
    const int remaining = co_await queues.countPendingOutboxEvents() + co_await queues.countPendingClientPhotos();
    if (shell_.viewMounted()) shell_.setUnsentOperationCount(remaining);
    if (remaining > 0) {
        report("Очередь отправлена не полностью: осталось " + std::to_string(remaining) +
               ". Операции сохранятся локально, продолжаю обновление.");
        log("next_update_sync_before_install pending_before=" + std::to_string(pending) +
            " pending_after=" + std::to_string(remaining) + " push=" + std::to_string(push.applied) + "/" +
            std::to_string(push.sent) + " photos=" + std::to_string(photos) + " pull=" + std::to_string(pulled));
    } else {
        report("Очередь отправлена, ставлю обновление...");
    }
}

QCoro::Task<void> AppUpdateService::flushLegacy(const UpdateProgressListener& report) {
    UpdateQueueServices& queues = *parts_.queues;
    const int pending = co_await queues.countPendingLegacyOperations() + co_await queues.countPendingLegacyPhotos();
    if (pending == 0) co_return;
    report("Перед обновлением отправляю очередь: " + std::to_string(pending));
    const std::string deviceId = co_await queues.legacyDeviceId();
    const UpdateLegacySendCounts sent = co_await queues.sendLegacyOperations(deviceId);
    const int photos = co_await queues.uploadLegacyClientPhotos(deviceId);
    const int remaining = co_await queues.countPendingLegacyOperations() + co_await queues.countPendingLegacyPhotos();
    if (shell_.viewMounted()) shell_.setUnsentOperationCount(remaining);
    if (remaining > 0) {
        report("Очередь не полностью отправлена: осталось " + std::to_string(remaining) +
               ". Операции сохранятся локально, продолжаю обновление.");
        log("update_sync_before_install pending_before=" + std::to_string(pending) + " pending_after=" +
            std::to_string(remaining) + " operations=" + sent.resultText + " applied=" + std::to_string(sent.applied) +
            " failed=" + std::to_string(sent.failed) + " photos=" + std::to_string(photos));
    } else {
        report("Очередь отправлена, ставлю обновление...");
    }
}

QCoro::Task<std::filesystem::path> AppUpdateService::downloadUpdatePackage(UpdateManifest manifest,
                                                                           DownloadProgress progress) {
    co_return co_await nurv::downloadUpdatePackage(clock_, parts_.handoff.temporaryFolder, std::move(manifest),
                                                   std::move(progress), parts_.downloadLimits);
}

QCoro::Task<void> AppUpdateService::startUpdateHandoff(std::filesystem::path installer, UpdateManifest manifest) {
    co_await nurv::startUpdateHandoff(clock_, parts_.handoff, std::move(installer), manifest.version, manifest.sha256);
}

void AppUpdateService::runUpdateHousekeeping() {
    try {
        nurv::cleanUpdateLeftovers(parts_.handoff.temporaryFolder, parts_.backupsFolder);
    } catch (const std::exception& error) {
        log(std::string("app_update:cleanup_failed ") + error.what());
    }
}

}  // namespace nurv
