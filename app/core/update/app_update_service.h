#pragma once
// The update service of the application shell: the feed and its checks (the
// manual check, the mandatory check with its sources, the 15 s timer), the
// deferral of update prompts while protected editors are open, and the
// installation: queue flush, database backup, download and hand-off.

#include "core/base/clock.h"
#include "core/errors/state_refusal_text.h"
#include "core/net/backend_config.h"
#include "core/update/protected_editor_tracker.h"
#include "core/update/update_download.h"
#include "core/update/update_feed.h"
#include "core/update/update_handoff.h"
#include "core/update/update_manifest.h"
#include "core/update/update_queue_services.h"
#include "core/update/update_shell.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <string>

namespace nurv {

class MainDatabase;

using UpdateProgressListener = std::function<void(const std::string& text)>;

inline constexpr auto kUpdateCheckInterval = std::chrono::seconds(15);
inline constexpr auto kDeferredCheckDelay = std::chrono::milliseconds(250);
inline constexpr auto kQueueFlushLimit = std::chrono::seconds(30);

struct AppUpdateServiceParts {
    Clock* clock = nullptr;
    UpdateShell* shell = nullptr;
    UpdateQueueServices* queues = nullptr;
    MainDatabase* database = nullptr;  // none: no backup is made
    UpdateHandoffPlatform handoff;
    // "backups" beside the main database file.
    std::filesystem::path backupsFolder;
    UpdateFeedLimits feedLimits;
    UpdateDownloadLimits downloadLimits;
};

class AppUpdateService {
public:
    AppUpdateService(BackendConfig config, AppUpdateServiceParts parts);
    AppUpdateService(const AppUpdateService&) = delete;
    AppUpdateService& operator=(const AppUpdateService&) = delete;

    ProtectedEditorTracker& tracker() { return tracker_; }

    QCoro::Task<UpdateManifest> fetchUpdateManifest();
    bool isUpdateChannelConfigured() const;

    QCoro::Task<void> manualUpdateCheck();
    // source: "startup", "timer", "editor_finished" or "support_command".
    QCoro::Task<void> mandatoryUpdateCheck(std::string source);
    void startUpdateCheckTimer();
    // Cancels the 15 s timer and a pending deferred check.
    void stopUpdateCheckTimer();
    bool updateTimerRunning() const { return updateTimer_.active(); }

    void acquireProtectedEditor();
    // Releases one editor; after the last one, a deferred check runs 250 ms
    // later while the view stays mounted.
    void releaseProtectedEditor();

    // The mandatory update screen's showing steps (deferral, one at a time).
    QCoro::Task<void> showMandatoryUpdateDialog(UpdateManifest manifest);

    // The installation sequence; returns at once while one runs, otherwise
    // the process ends or the call fails with the failed step's error.
    QCoro::Task<void> installUpdate(UpdateManifest manifest, bool mandatory, UpdateProgressListener listener = {});
    QCoro::Task<void> flushQueuesBeforeUpdate(UpdateProgressListener report);
    QCoro::Task<std::filesystem::path> downloadUpdatePackage(UpdateManifest manifest, DownloadProgress progress);
    QCoro::Task<void> startUpdateHandoff(std::filesystem::path installer, UpdateManifest manifest);

    // The start-up housekeeping; errors only end it.
    void runUpdateHousekeeping();

private:
    void log(const std::string& line) { shell_.appendDebugLog(line); }
    FailureLogLine logLine() {
        return [this](const std::string& line) { log(line); };
    }
    void scheduleTimerTick();
    QCoro::Task<void> flushNext(const UpdateProgressListener& report);
    QCoro::Task<void> flushLegacy(const UpdateProgressListener& report);

    BackendConfig config_;
    AppUpdateServiceParts parts_;
    Clock& clock_;
    UpdateShell& shell_;
    ProtectedEditorTracker tracker_;
    ScheduledCall updateTimer_;
    ScheduledCall deferredCheck_;
};

// "Скачиваю обновление: N%" for a known positive total, else nothing.
std::optional<std::string> downloadPercentText(std::int64_t received, std::optional<std::int64_t> total);

// The address without its query and fragment, for log lines.
std::string urlWithoutQuery(const std::string& url);

}  // namespace nurv
