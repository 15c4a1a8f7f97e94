#include "support/host_requests/remote_support_host.h"

#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/person_error_text.h"
#include "core/errors/state_refusal_text.h"
#include "support/host_requests/remote_session_end_notice.h"
#include "support/host_requests/remote_support_audit_sessions.h"
#include "support/host_requests/remote_support_requests.h"
#include "support/host_requests/unattended_desktop_opt_in.h"
#include "support/input/unavailable_injector.h"
#include "support/peer/remote_ice_config.h"
#include "support/remote_session_notifier.h"
#include "support/remote_signaling_client.h"
#include "support/remote_support_audit.h"

#include <chrono>
#include <exception>

namespace nurv {

namespace {

// The session's peer outlives no shell: it logs through a weak hold.
IceServerLog shellLogOf(const std::shared_ptr<RemoteSupportHostShell>& shell) {
    return [weak = std::weak_ptr<RemoteSupportHostShell>(shell)](const std::string& line) {
        if (const std::shared_ptr<RemoteSupportHostShell> alive = weak.lock()) alive->appendDebugLog(line);
    };
}

constexpr auto kAuditRecoveryPause = std::chrono::seconds(30);

// Runs a task that nobody waits for; its failure is dropped.
QCoro::Task<void> runHostStepUnawaited(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// A capture part that was not handed in.
QCoro::Task<RemoteCapture> unavailableHostCapture(std::string) {
    throw StateError("screen capture is unavailable");
    co_return RemoteCapture{};
}

// An audit upload that failed: the last sync error keeps the code word the
// heartbeat sends and the support device card reads in Russian; the log
// keeps the failure's own text.
void noteAuditRecoveryFailure(RemoteSupportHostShell& shell, const std::exception_ptr& failure,
                              const std::string& logHead) {
    // person-text: a code for the support device card, not a text shown as it stands
    shell.setLastSyncError("remote_audit_recovery_failed: " + personErrorText(failure));
    shell.appendDebugLog(logHead + failureLogText(failure));
}

}  // namespace

namespace {

// The banner's stop, for as long as the host lives.
QCoro::Task<void> revokeFromBanner(std::weak_ptr<RemoteSupportHost> weak) {
    if (std::shared_ptr<RemoteSupportHost> alive = weak.lock()) co_await alive->revokeRemoteSupportConsent();
}

}  // namespace

RemoteSupportHost::RemoteSupportHost(std::shared_ptr<RemoteSupportHostShell> shell, RemoteHostPlatform platform)
    : shell_(std::move(shell)), platform_(std::move(platform)) {}

void RemoteSupportHost::notice(std::string text) {
    if (!disposed_ && shell_->mounted()) shell_->showStatusNotice(std::move(text));
}

void RemoteSupportHost::setCurrent(std::optional<RemoteSupportSession> request,
                                   std::shared_ptr<RemoteSignalingClient> client,
                                   std::shared_ptr<RemoteHostSession> session) {
    auto apply = [&] {
        currentRequest_ = std::move(request);
        currentClient_ = std::move(client);
        currentSession_ = std::move(session);
    };
    if (!disposed_ && shell_->mounted()) {
        shell_->applyChange(apply);
    } else {
        apply();
    }
}

QCoro::Task<void> RemoteSupportHost::pollRemoteSupportRequests() {
    if (disposed_ || !shell_->mounted() || !shell_->onNextBackend() || !shell_->databaseReady() || pollInFlight_ ||
        consentDialogOpen_ || !shell_->remotePollDue()) {
        co_return;
    }
    std::shared_ptr<RemoteSupportHost> self = shared_from_this();
    pollInFlight_ = true;
    std::exception_ptr failure;
    try {
        co_await runPollSteps();
    } catch (...) {
        failure = std::current_exception();
    }
    pollInFlight_ = false;
    if (!failure || disposed_) co_return;
    shell_->adjustRemotePollInterval(false);
    shell_->appendDebugLog("remote support poll skipped: " + exceptionText(failure));
}

QCoro::Task<void> RemoteSupportHost::runPollSteps() {
    const std::optional<DeviceSession> device = co_await shell_->currentSupportDeviceSession();
    if (disposed_) co_return;
    const std::string deviceId = device ? trimText(device->deviceId) : std::string();
    std::string deviceKey = device ? trimText(device->deviceKey) : std::string();
    if (deviceId.empty() || deviceKey.empty()) {
        shell_->adjustRemotePollInterval(false);
        co_return;
    }
    // The computer may have registered again during the session: its
    // signals, polls and end go with the key of now.
    if (currentClient_) currentClient_->renewDeviceKey(deviceId, deviceKey);
    co_await recoverRemoteSupportAudit(deviceId, deviceKey);
    if (disposed_) co_return;
    const RemoteSupportPollResult answer = co_await fetchRemoteSupportRequests(&shell_->api(), deviceId, deviceKey);
    if (disposed_) co_return;
    const bool activity = currentSession_ || answer.activeSession || !answer.pendingRequests.empty();
    shell_->adjustRemotePollInterval(activity);

    // While a session is held here, only its presence on the server counts.
    if (currentSession_ && currentRequest_) {
        const bool held = answer.activeSession && answer.activeSession->id == currentRequest_->id;
        if (!currentSession_->isOver() && !held) {
            runHostStepUnawaited(currentSession_->endByRemoteSide(RemoteSessionEndReason::peerDisconnected));
        }
        co_return;
    }
    if (answer.activeSession) {
        co_await endOrphanSession(deviceId, deviceKey, answer.activeSession->id);
        co_return;
    }
    if (answer.pendingRequests.empty() || !shell_->mounted()) co_return;
    const RemoteSupportSession request = answer.pendingRequests.front();
    const bool unattended = isUnattendedDesktopRequest(request);

    bool accept = false;
    if (unattended) {
        // The server may ask; only this computer's own setting lets it in.
        if (!shell_->unattendedDesktopAllowed()) {
            shell_->appendDebugLog(std::string("remote support unattended desktop request refused: ") +
                                   kUnattendedDesktopVariable + " is not set on this computer");
            co_await decideRemoteSupportRequest(&shell_->api(), false, deviceId, deviceKey,
                                                remoteUnattendedNotAllowedRequestId(request.id), request.id,
                                                std::nullopt);
            notice(kUnattendedDesktopNotAllowedNotice);
            co_return;
        }
        const bool supported = co_await shell_->probeDesktopCaptureSupport();
        if (disposed_) co_return;
        if (!supported) {
            co_await decideRemoteSupportRequest(&shell_->api(), false, deviceId, deviceKey,
                                                remoteCaptureUnsupportedRequestId(request.id), request.id,
                                                std::nullopt);
            notice(kFullScreenUnavailableNotice);
            co_return;
        }
        accept = true;
    } else {
        consentDialogOpen_ = true;
        std::optional<bool> choice;
        std::exception_ptr dialogFailure;
        try {
            choice = co_await shell_->askRemoteSupportConsent(request);
        } catch (...) {
            dialogFailure = std::current_exception();
        }
        consentDialogOpen_ = false;
        if (dialogFailure) std::rethrow_exception(dialogFailure);
        accept = choice.value_or(false);
    }
    if (disposed_ || !shell_->mounted()) co_return;
    if (!unattended) {
        // The computer may have registered again while the dialog was open:
        // the decision and the session go with its key of now.
        const std::optional<DeviceSession> now = co_await shell_->currentSupportDeviceSession();
        if (disposed_) co_return;
        if (now && trimText(now->deviceId) == deviceId && !trimText(now->deviceKey).empty())
            deviceKey = trimText(now->deviceKey);
    }

    std::optional<std::string> token;
    if (!unattended) token = co_await shell_->sharedAccessTokenRequest();
    if (disposed_) co_return;
    RemoteSupportSession session = co_await decideRemoteSupportRequest(
        &shell_->api(), accept, deviceId, deviceKey, remoteDecisionRequestId(accept, request.id), request.id, token);
    if (disposed_ || !accept || session.status != "active") co_return;
    // The kind of access is the one that was asked for and agreed to (or
    // checked), whatever the answer says.
    session.accessMode = request.accessMode;
    session.captureScope = request.captureScope;
    co_await startAcceptedSession(std::move(session), deviceId, deviceKey);
}

QCoro::Task<void> RemoteSupportHost::endOrphanSession(std::string deviceId, std::string deviceKey,
                                                      std::string sessionId) {
    // What the lost session audited reaches the server before it ends.
    std::exception_ptr flushFailure;
    try {
        co_await flushRemoteSupportAudit(&shell_->api(), deviceId, deviceKey, &shell_->auditStore(), sessionId);
    } catch (...) {
        flushFailure = std::current_exception();
    }
    if (disposed_) co_return;
    if (flushFailure) {
        noteAuditRecoveryFailure(*shell_, flushFailure,
                                 "remote support orphan audit upload failed for " + sessionId + ": ");
        co_return;
    }
    co_await postDeviceSessionEnd(deviceId, deviceKey, sessionId, remoteOrphanRequestId(sessionId));
}

QCoro::Task<void> RemoteSupportHost::postDeviceSessionEnd(std::string deviceId, std::string deviceKey,
                                                          std::string sessionId, std::string requestId) {
    std::shared_ptr<RemoteSignalingClient> client = RemoteSignalingClient::forDevice(
        shell_->api(), shell_->clock(), sessionId, {deviceId, deviceKey, &shell_->auditStore()});
    co_await client->endSession(sessionId, "connection_failed", requestId);
}

QCoro::Task<void> RemoteSupportHost::recoverRemoteSupportAudit(std::string deviceId, std::string deviceKey) {
    const Instant now = shell_->clock().now();
    if (earliestAuditRecovery_ && now < *earliestAuditRecovery_) co_return;
    earliestAuditRecovery_ = now + std::chrono::duration_cast<Duration>(kAuditRecoveryPause);
    std::shared_ptr<RemoteSupportHost> self = shared_from_this();
    std::vector<std::string> sessions;
    try {
        sessions = listAuditOutboxSessions(shell_->auditStore().ensureAuditSchema(), deviceId);
    } catch (...) {
        noteAuditRecoveryFailure(*shell_, std::current_exception(), "remote support audit recovery failed: ");
        co_return;
    }
    for (const std::string& sessionId : sessions) {
        if (currentRequest_ && currentRequest_->id == sessionId) continue;
        std::exception_ptr failure;
        try {
            co_await flushRemoteSupportAudit(&shell_->api(), deviceId, deviceKey, &shell_->auditStore(), sessionId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (disposed_) co_return;
        if (!failure) continue;
        noteAuditRecoveryFailure(*shell_, failure, "remote support audit recovery failed for " + sessionId + ": ");
    }
}

QCoro::Task<std::shared_ptr<RemoteInputInjector>> RemoteSupportHost::bindInjector(bool desktop) {
    std::shared_ptr<RemoteInputInjector> injector;
    if (desktop) {
        if (platform_.createDesktopInputInjector) injector = platform_.createDesktopInputInjector();
    } else if (platform_.bindAppWindowInjector) {
        injector = co_await platform_.bindAppWindowInjector();
    }
    if (injector && injector->isAvailable()) co_return injector;
    // Why it was refused goes to the log; the person reads the state error.
    const auto* unavailable = dynamic_cast<const UnavailableInjector*>(injector.get());
    shell_->appendDebugLog(std::string("remote support input not bound: ") +
                           (unavailable != nullptr ? unavailable->reason()
                            : injector             ? std::string("the bound window cannot take input now")
                                                   : std::string("no injector on this computer")));
    if (injector) injector->releaseHeldInput();
    throw StateError(desktop ? kDesktopInputUnavailable : kWindowInputUnavailable);
}

QCoro::Task<void> RemoteSupportHost::startAcceptedSession(RemoteSupportSession session, std::string deviceId,
                                                          std::string deviceKey) {
    std::shared_ptr<RemoteSupportHost> self = shared_from_this();
    const bool desktop = isUnattendedDesktopRequest(session);
    std::shared_ptr<RemoteSignalingClient> client;
    std::shared_ptr<RemoteHostSession> host;
    int listener = 0;
    std::exception_ptr failure;
    try {
        std::shared_ptr<RemoteInputInjector> injector = co_await bindInjector(desktop);
        if (disposed_) throw StateError("Удалённая поддержка закрыта: сеанс не начат.");
        client = RemoteSignalingClient::forDevice(shell_->api(), shell_->clock(), session.id,
                                                  {deviceId, deviceKey, &shell_->auditStore()});
        const Instant expiry =
            session.activeExpiresAt
                ? *session.activeExpiresAt
                : shell_->clock().now().toUtc() +
                      std::chrono::duration_cast<Duration>(std::chrono::seconds(session.activeTtlSeconds));
        RemoteCaptureOperation capture =
            desktop ? platform_.capturePrimaryDesktopStream : platform_.captureAppWindowStream;
        if (!capture) capture = unavailableHostCapture;
        host = std::make_shared<RemoteHostSession>(session.id, client, expiry, shell_->clock(), std::move(injector),
                                                   std::move(capture), platform_.peerFactory,
                                                   iceServerProviderOf(client, shellLogOf(shell_)));
        host->setSessionLog(shellLogOf(shell_));
        std::weak_ptr<RemoteSupportHost> weakSelf = self;
        std::weak_ptr<RemoteHostSession> weakHost = host;
        listener = host->addListener([weakSelf, weakHost] {
            std::shared_ptr<RemoteSupportHost> alive = weakSelf.lock();
            std::shared_ptr<RemoteHostSession> changed = weakHost.lock();
            if (alive && changed) alive->onSessionChanged(changed);
        });
        sessionListener_ = listener;
        setCurrent(session, client, host);
        notice(desktop ? "Запускается защищённая трансляция рабочего стола…"
                       : "Запускается защищённая трансляция окна NURV…");
        // An unattended session is always shown by the host's indicator: no
        // indicator, no session.
        if (desktop) co_await shell_->showDesktopIndicator(session.controllerName);
        if (disposed_) throw StateError("Удалённая поддержка закрыта: сеанс не начат.");
        publishRemoteSessionBanner();
        co_await host->startHostSession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || disposed_) co_return;
    shell_->appendDebugLog("remote support session did not start: " + exceptionText(failure));
    try {
        co_await shell_->hideDesktopIndicator();
    } catch (...) {
    }
    if (disposed_) co_return;
    if (host) {
        host->removeListener(listener);
        host->endRemoteSupportOnDispose();
    }
    if (client) {
        try {
            co_await client->closeSignalingClient();
        } catch (...) {
        }
        if (disposed_) co_return;
    }
    if (host && currentSession_ == host) {
        setCurrent(std::nullopt, nullptr, nullptr);
        publishRemoteSessionBanner();
    }
    try {
        co_await postDeviceSessionEnd(deviceId, deviceKey, session.id, remoteStartFailedRequestId(session.id));
    } catch (...) {
    }
    const FailureLogLine log = [this](const std::string& line) { shell_->appendDebugLog(line); };
    notice(kRemoteStartFailedPrefix + personRefusalShown(failure, "remote support start failed:", log));
}

void RemoteSupportHost::onSessionChanged(const std::shared_ptr<RemoteHostSession>& session) {
    if (disposed_ || session != currentSession_) return;
    notice(remoteSessionNoticeText(*session));
    publishRemoteSessionBanner();
    if (!session->isOver()) return;
    // After the notification has been handled.
    std::weak_ptr<RemoteSupportHost> weakSelf = weak_from_this();
    std::weak_ptr<RemoteHostSession> weakSession = session;
    shell_->clock().callAfter(Duration::zero(), [weakSelf, weakSession] {
        std::shared_ptr<RemoteSupportHost> alive = weakSelf.lock();
        std::shared_ptr<RemoteHostSession> over = weakSession.lock();
        if (alive && over) runHostStepUnawaited(alive->shutDownHostSession(over));
    });
}

void RemoteSupportHost::publishRemoteSessionBanner() {
    if (!currentSession_ || currentSession_->isOver() || disposed_) {
        banner_.set(std::nullopt);
        return;
    }
    RemoteSessionBannerState state;
    state.controllerName = currentRequest_ ? currentRequest_->controllerName : std::string();
    state.statusText = currentSession_->statusText();
    state.unattendedDesktop = currentRequest_ && isUnattendedDesktopRequest(*currentRequest_);
    std::weak_ptr<RemoteSupportHost> weak = weak_from_this();
    state.stop = [weak] { return revokeFromBanner(weak); };
    banner_.set(std::move(state));
}

QCoro::Task<void> RemoteSupportHost::revokeRemoteSupportConsent() {
    std::shared_ptr<RemoteSupportHost> self = shared_from_this();
    std::shared_ptr<RemoteHostSession> session = currentSession_;
    if (!session || disposed_) co_return;
    if (!session->isOver()) {
        try {
            co_await session->endHostSessionByUser(RemoteSessionEndReason::consentRevoked);
        } catch (...) {
        }
    }
    co_await shutDownHostSession(session);
}

QCoro::Task<void> RemoteSupportHost::shutDownHostSession(std::shared_ptr<RemoteHostSession> session) {
    if (disposed_ || !session || session != currentSession_) co_return;
    std::shared_ptr<RemoteSupportHost> self = shared_from_this();
    std::shared_ptr<RemoteSignalingClient> client = currentClient_;
    session->removeListener(sessionListener_);
    setCurrent(std::nullopt, nullptr, nullptr);
    banner_.set(std::nullopt);
    try {
        co_await shell_->hideDesktopIndicator();
    } catch (...) {
        if (!disposed_) {
            shell_->appendDebugLog("remote desktop indicator hide failed: " + exceptionText(std::current_exception()));
        }
    }
    session->endRemoteSupportOnDispose();
    if (client) {
        try {
            co_await client->closeSignalingClient();
        } catch (...) {
            if (!disposed_)
                shell_->appendDebugLog("remote support audit close failed: " + exceptionText(std::current_exception()));
        }
    }
    // The session's peer, frames and buffers go with the last holds of it,
    // on the loop's next turn at the latest.
    if (disposed_ || !platform_.returnFreedMemory) co_return;
    std::function<void()> giveBack = platform_.returnFreedMemory;
    shell_->clock().callAfter(Duration::zero(), [giveBack] { giveBack(); });
}

QCoro::Task<void> RemoteSupportHost::signOutRemoteCleanup() {
    if (currentRequest_ && isUnattendedDesktopRequest(*currentRequest_)) co_return;
    co_await revokeRemoteSupportConsent();
}

void RemoteSupportHost::disposeRemoteSupport() {
    if (disposed_) return;
    disposed_ = true;
    banner_.set(std::nullopt);
    std::shared_ptr<RemoteHostSession> session = std::move(currentSession_);
    std::shared_ptr<RemoteSignalingClient> client = std::move(currentClient_);
    currentSession_.reset();
    currentClient_.reset();
    currentRequest_.reset();
    if (session) {
        session->removeListener(sessionListener_);
        if (!session->isOver() && !session->isEnding()) {
            runHostStepUnawaited(session->endHostSessionByUser(RemoteSessionEndReason::consentRevoked));
        }
        session->endRemoteSupportOnDispose();
    }
    if (client) runHostStepUnawaited(client->closeSignalingClient());
}

}  // namespace nurv
