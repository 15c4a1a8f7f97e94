#include "core/update/app_update_service.h"
#include "core/errors/state_refusal_text.h"

#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/update/update_version.h"

#include <QUrl>

namespace nurv {

std::string urlWithoutQuery(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded).toStdString();
}

AppUpdateService::AppUpdateService(BackendConfig config, AppUpdateServiceParts parts)
    : config_(std::move(config)), parts_(std::move(parts)), clock_(*parts_.clock), shell_(*parts_.shell) {}

QCoro::Task<UpdateManifest> AppUpdateService::fetchUpdateManifest() {
    co_return co_await nurv::fetchUpdateManifest(clock_, config_.baseUrl(), parts_.feedLimits);
}

bool AppUpdateService::isUpdateChannelConfigured() const {
    return nurv::isUpdateChannelConfigured(config_.updateChannel());
}

QCoro::Task<void> AppUpdateService::manualUpdateCheck() {
    if (tracker_.deferManualCheck()) {
        log("app_update:manual_check_deferred active_editors=" + std::to_string(tracker_.activeEditors()));
        co_return;
    }
    if (shell_.busyFlag()) co_return;
    shell_.busyFlag() = true;
    shell_.showStatusText("Проверяю обновления приложения...");
    std::optional<UpdateManifest> manifest;
    std::exception_ptr failure;
    try {
        manifest = co_await fetchUpdateManifest();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shell_.viewMounted()) co_return;
    shell_.busyFlag() = false;
    if (failure) {
        log("app_update:check_failed " + exceptionText(failure));
        shell_.showStatusText(personRefusalShown(failure, {}, nullptr));
        co_return;
    }
    if (!isUpdateAvailable(*manifest)) {
        shell_.showStatusText(std::string("Установлена актуальная версия ") + installedAppVersion);
        co_return;
    }
    if (tracker_.deferManualCheck()) {
        log("app_update:manual_result_deferred active_editors=" + std::to_string(tracker_.activeEditors()));
        co_return;
    }
    if (isUpdateMandatory(*manifest)) {
        try {
            co_await showMandatoryUpdateDialog(*manifest);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && shell_.viewMounted())
            shell_.showStatusText(personRefusalShown(failure, "app_update:mandatory_dialog_failed", logLine()));
        co_return;
    }
    const std::optional<bool> answer = co_await shell_.presentUpdateOffer(*manifest);
    if (answer == true) {
        if (!shell_.viewMounted()) co_return;
        try {
            co_await installUpdate(*manifest, false);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && shell_.viewMounted())
            shell_.showStatusText(personRefusalShown(failure, "app_update:install_failed", logLine()));
        co_return;
    }
    shell_.showStatusText("Обновление отложено");
}

QCoro::Task<void> AppUpdateService::mandatoryUpdateCheck(std::string source) {
    if (!isUpdateChannelConfigured()) co_return;
    if (tracker_.deferMandatoryCheck()) {
        log("mandatory_update:deferred source=" + source +
            " active_editors=" + std::to_string(tracker_.activeEditors()));
        co_return;
    }
    UpdateShellFlags& flags = shell_.updateFlags();
    if (shell_.busyFlag() || flags.mandatoryCheckRunning || flags.updateInstalling || flags.mandatoryDialogShown)
        co_return;
    flags.mandatoryCheckRunning = true;
    std::exception_ptr failure;
    try {
        const UpdateManifest manifest = co_await fetchUpdateManifest();
        if (shell_.viewMounted() && isUpdateAvailable(manifest) && isUpdateMandatory(manifest)) {
            if (tracker_.deferMandatoryCheck()) {
                log("mandatory_update:result_deferred source=" + source +
                    " active_editors=" + std::to_string(tracker_.activeEditors()));
            } else {
                log("mandatory_update source=" + source + " version=" + manifest.version +
                    " rollout=" + manifest.rolloutId);
                co_await showMandatoryUpdateDialog(manifest);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) log("mandatory_update_check:error source=" + source + " " + exceptionText(failure));
    shell_.updateFlags().mandatoryCheckRunning = false;
}

void AppUpdateService::startUpdateCheckTimer() {
    updateTimer_.cancel();
    if (isUpdateChannelConfigured()) scheduleTimerTick();
}

void AppUpdateService::stopUpdateCheckTimer() {
    updateTimer_.cancel();
    deferredCheck_.cancel();
}

void AppUpdateService::scheduleTimerTick() {
    updateTimer_ = ScheduledCall(clock_, kUpdateCheckInterval, [this] {
        scheduleTimerTick();
        static_cast<void>(mandatoryUpdateCheck("timer"));
    });
}

void AppUpdateService::acquireProtectedEditor() { registerProtectedEditor(tracker_); }

void AppUpdateService::releaseProtectedEditor() {
    const DeferredUpdateCheck deferred = tracker_.releaseProtectedEditorSlot();
    if (!shell_.viewMounted() || deferred == DeferredUpdateCheck::none) return;
    deferredCheck_ = ScheduledCall(clock_, kDeferredCheckDelay, [this, deferred] {
        if (!shell_.viewMounted()) return;
        if (deferred == DeferredUpdateCheck::manual) {
            static_cast<void>(manualUpdateCheck());
        } else {
            static_cast<void>(mandatoryUpdateCheck("editor_finished"));
        }
    });
}

QCoro::Task<void> AppUpdateService::showMandatoryUpdateDialog(UpdateManifest manifest) {
    if (tracker_.deferMandatoryCheck()) {
        log("mandatory_update:dialog_deferred version=" + manifest.version +
            " active_editors=" + std::to_string(tracker_.activeEditors()));
        co_return;
    }
    UpdateShellFlags& flags = shell_.updateFlags();
    if (flags.mandatoryDialogShown || !shell_.viewMounted()) co_return;
    flags.mandatoryDialogShown = true;
    std::exception_ptr failure;
    try {
        co_await shell_.presentMandatoryUpdateScreen(manifest);
    } catch (...) {
        failure = std::current_exception();
    }
    shell_.updateFlags().mandatoryDialogShown = false;
    if (failure) std::rethrow_exception(failure);
}

std::optional<std::string> downloadPercentText(std::int64_t received, std::optional<std::int64_t> total) {
    if (!total || *total <= 0) return std::nullopt;
    double percent = static_cast<double>(received) * 100.0 / static_cast<double>(*total);
    percent = std::clamp(percent, 0.0, 100.0);
    return "Скачиваю обновление: " + std::to_string(static_cast<long long>(std::llround(percent))) + "%";
}

}  // namespace nurv
