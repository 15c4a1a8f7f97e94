#pragma once
// The point computer's side of remote support requests: the poll that finds
// requests and the session the server holds for this device, the consent
// or the capture check, the decision, the start of an accepted session, the
// clean-up of sessions the server or this computer lost, the upload of
// audit that earlier sessions left, and the banner state, revocation and
// shutdown of the one running session. The shell comes in through
// `RemoteSupportHostShell`; capture, input and the peer connection through
// `RemoteHostPlatform`.

#include "core/base/clock.h"
#include "core/base/value_notifier.h"
#include "session/records/device_session.h"
#include "support/host_requests/remote_session_banner_state.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_support_records.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class ApiClient;
class RemoteHostSession;
class RemoteSignalingClient;
class RemoteSupportAuditStore;

inline constexpr const char* kFullScreenUnavailableNotice =
    "Полный экран на этом компьютере пока недоступен: NURV предотвратила аварийное закрытие.";
inline constexpr const char* kUnattendedDesktopNotAllowedNotice =
    "Суперадминистратор запросил доступ ко всему компьютеру, но на этом компьютере такой доступ не включён.";
inline constexpr const char* kDesktopInputUnavailable =
    "Не удалось безопасно подключить управление рабочим столом Windows";
inline constexpr const char* kWindowInputUnavailable = "Не удалось безопасно привязать управление к окну NURV";
inline constexpr const char* kRemoteStartFailedPrefix = "Удалённая поддержка не запущена: ";

// What a session needs of this computer; the host program's parts are
// handed in. A part left empty makes the start fail safely.
struct RemoteHostPlatform {
    // The primary screen's injector (unattended desktop sessions).
    std::function<std::shared_ptr<RemoteInputInjector>()> createDesktopInputInjector;
    // The main window's identity read from the host and an injector bound
    // to its window handle.
    std::function<QCoro::Task<std::shared_ptr<RemoteInputInjector>>()> bindAppWindowInjector;
    RemoteCaptureOperation captureAppWindowStream;
    RemoteCaptureOperation capturePrimaryDesktopStream;
    // None: the WebRTC stack the host installed.
    std::shared_ptr<RemotePeerConnectionFactory> peerFactory;
    // Gives back what an ended session freed, once it is shut down.
    std::function<void()> returnFreedMemory;
};

// What the poll needs of the application shell.
class RemoteSupportHostShell {
public:
    virtual ~RemoteSupportHostShell() = default;
    virtual bool mounted() const = 0;
    virtual bool onNextBackend() const = 0;
    // The start-up bootstrap has opened the main database.
    virtual bool databaseReady() const = 0;
    // Pacing: false while the earliest poll time lies ahead.
    virtual bool remotePollDue() const = 0;
    virtual void adjustRemotePollInterval(bool activity) = 0;
    virtual QCoro::Task<std::optional<DeviceSession>> currentSupportDeviceSession() = 0;
    virtual QCoro::Task<std::string> sharedAccessTokenRequest() = 0;
    // The consent dialog: true allows, false refuses, none was closed.
    virtual QCoro::Task<std::optional<bool>> askRemoteSupportConsent(RemoteSupportSession request) = 0;
    // This computer's own opt-in to unattended desktop sessions.
    virtual bool unattendedDesktopAllowed() const = 0;
    virtual QCoro::Task<bool> probeDesktopCaptureSupport() = 0;
    virtual void showStatusNotice(std::string text) = 0;
    virtual void setLastSyncError(std::string text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    virtual QCoro::Task<void> showDesktopIndicator(std::string controllerName) = 0;
    virtual QCoro::Task<void> hideDesktopIndicator() = 0;
    // Runs the change of what the screen shows (inside the rebuild when
    // mounted, directly otherwise).
    virtual void applyChange(const std::function<void()>& change) = 0;
    virtual ApiClient& api() = 0;
    virtual RemoteSupportAuditStore& auditStore() = 0;
    virtual Clock& clock() = 0;
};

class RemoteSupportHost : public std::enable_shared_from_this<RemoteSupportHost> {
public:
    RemoteSupportHost(std::shared_ptr<RemoteSupportHostShell> shell, RemoteHostPlatform platform);
    RemoteSupportHost(const RemoteSupportHost&) = delete;
    RemoteSupportHost& operator=(const RemoteSupportHost&) = delete;

    // One poll; never throws.
    QCoro::Task<void> pollRemoteSupportRequests();
    // Uploads the audit outbox of this device's earlier sessions (at most
    // every 30 s); never throws.
    QCoro::Task<void> recoverRemoteSupportAudit(std::string deviceId, std::string deviceKey);

    void publishRemoteSessionBanner();
    // The banner's and the indicator's stop: ends a live session with
    // consent_revoked, then shuts it down.
    QCoro::Task<void> revokeRemoteSupportConsent();
    // Only while `session` is the current one; never fails.
    QCoro::Task<void> shutDownHostSession(std::shared_ptr<RemoteHostSession> session);
    // Sign-out: a window-sharing session is revoked; an unattended desktop
    // session goes on.
    QCoro::Task<void> signOutRemoteCleanup();
    // The shell goes: the banner is cleared, a live session is ended with
    // consent_revoked and disposed, its client closed; nothing of the shell
    // is used afterwards.
    void disposeRemoteSupport();

    bool pollInFlight() const { return pollInFlight_; }
    bool consentDialogOpen() const { return consentDialogOpen_; }
    const std::optional<RemoteSupportSession>& currentRequest() const { return currentRequest_; }
    const std::shared_ptr<RemoteHostSession>& currentHostSession() const { return currentSession_; }
    const std::shared_ptr<RemoteSignalingClient>& currentSignalingClient() const { return currentClient_; }
    ValueNotifier<std::optional<RemoteSessionBannerState>>& remoteSessionBannerState() { return banner_; }

private:
    QCoro::Task<void> runPollSteps();
    QCoro::Task<void> endOrphanSession(std::string deviceId, std::string deviceKey, std::string sessionId);
    QCoro::Task<void> startAcceptedSession(RemoteSupportSession session, std::string deviceId, std::string deviceKey);
    QCoro::Task<std::shared_ptr<RemoteInputInjector>> bindInjector(bool desktop);
    QCoro::Task<void> postDeviceSessionEnd(std::string deviceId, std::string deviceKey, std::string sessionId,
                                           std::string requestId);
    void onSessionChanged(const std::shared_ptr<RemoteHostSession>& session);
    void setCurrent(std::optional<RemoteSupportSession> request, std::shared_ptr<RemoteSignalingClient> client,
                    std::shared_ptr<RemoteHostSession> session);
    void notice(std::string text);

    std::shared_ptr<RemoteSupportHostShell> shell_;
    RemoteHostPlatform platform_;
    bool disposed_ = false;
    bool pollInFlight_ = false;
    bool consentDialogOpen_ = false;
    std::optional<Instant> earliestAuditRecovery_;
    std::optional<RemoteSupportSession> currentRequest_;
    std::shared_ptr<RemoteSignalingClient> currentClient_;
    std::shared_ptr<RemoteHostSession> currentSession_;
    int sessionListener_ = 0;
    ValueNotifier<std::optional<RemoteSessionBannerState>> banner_{std::nullopt};
};

}  // namespace nurv
