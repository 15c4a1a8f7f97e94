/*
 * Connects the remote support host to the shell. An adapter answers the host's questions from the
 * shell's state, services and window channel; the start function makes the host, ties it to
 * sign-out, quitting and the window's stop call, and drives its polls. The host owns the adapter,
 * the adapter borrows the runtime, and the shell state keeps the host. The sign-out, quit and stop
 * bindings hold the host weakly, while the poll timer and a running poll hold it strongly.
 */
#include "shell/support/shell_remote_support.h"

#include "core/base/errors.h"
#include "core/startup/app_window_calls.h"
#include "core/startup/window_channel_handler.h"
#include "session/scope/session_scope_guards.h"
#include "shell/state/app_shell_runtime.h"
#include "support/host_requests/remote_session_quit.h"
#include "support/host_requests/unattended_desktop_opt_in.h"
#include "support/remote_support_audit.h"

#include <chrono>

namespace nurv {

namespace {

constexpr auto kRemoteSupportPollPeriod = std::chrono::seconds(3);

class ShellRemoteSupportHost final : public RemoteSupportHostShell {
public:
    ShellRemoteSupportHost(AppShellRuntime& runtime, RemoteSupportHostParts parts)
        : runtime_(runtime), parts_(std::move(parts)) {}

    bool mounted() const override { return runtime_.state.mounted(); }
    bool onNextBackend() const override { return runtime_.state.backend == BackendKind::next; }
    bool databaseReady() const override { return runtime_.state.databaseReady; }
    bool remotePollDue() const override { return runtime_.state.remoteSupportPollDue(); }
    void adjustRemotePollInterval(bool activity) override { runtime_.state.adjustRemotePollInterval(activity); }

    QCoro::Task<std::optional<DeviceSession>> currentSupportDeviceSession() override {
        return ensureBackgroundSupportDevice(&runtime_.state.session, &runtime_.services.deviceRegistrar.get());
    }
    QCoro::Task<std::string> sharedAccessTokenRequest() override { return runtime_.session.sharedAccessToken(); }

    QCoro::Task<std::optional<bool>> askRemoteSupportConsent(RemoteSupportSession request) override {
        // With no dialog the answer is empty, which stays distinct from an explicit false.
        if (!parts_.askConsent) co_return std::nullopt;
        co_return co_await parts_.askConsent(std::move(request));
    }
    bool unattendedDesktopAllowed() const override {
        return parts_.unattendedDesktopAllowed ? parts_.unattendedDesktopAllowed()
                                               : unattendedDesktopOptedInForProcess();
    }
    QCoro::Task<bool> probeDesktopCaptureSupport() override {
        // The launcher is made at the first probe and kept for later ones. The local shared copy
        // holds it through the await, because the probe gets only a raw pointer.
        if (!parts_.probeLauncher) parts_.probeLauncher = makeOwnProgramLauncher();
        std::shared_ptr<ProbeProcessLauncher> launcher = parts_.probeLauncher;
        co_return co_await nurv::probeDesktopCaptureSupport(launcher.get(), &runtime_.state.clock());
    }

    void showStatusNotice(std::string text) override {
        AppShellState& state = runtime_.state;
        // The change borrows `text` by reference and moves it out, so it has to run before this
        // call returns, and once.
        state.applyChange([&state, &text] { state.postStatus(std::move(text)); });
    }
    void setLastSyncError(std::string text) override { runtime_.sync.syncFields().lastSyncErrorCode = std::move(text); }
    void appendDebugLog(const std::string& line) override { runtime_.state.appendDebugLog(line); }

    QCoro::Task<void> showDesktopIndicator(std::string controllerName) override {
        return showRemoteDesktopIndicator(runtime_.state.windowChannel, std::move(controllerName));
    }
    QCoro::Task<void> hideDesktopIndicator() override {
        return hideRemoteDesktopIndicator(runtime_.state.windowChannel);
    }

    void applyChange(const std::function<void()>& change) override { runtime_.state.applyChange(change); }

    ApiClient& api() override { return runtime_.services.mainApi.get(); }
    RemoteSupportAuditStore& auditStore() override {
        // Made at the first request, over the outbox's database; later calls return the same
        // store.
        if (!audit_) {
            audit_ = std::make_unique<RemoteSupportAuditStore>(runtime_.services.outbox.get().database(),
                                                               runtime_.state.clock());
        }
        return *audit_;
    }
    Clock& clock() override { return runtime_.state.clock(); }

private:
    // Borrowed: the runtime has to outlive the host that owns this adapter.
    AppShellRuntime& runtime_;
    RemoteSupportHostParts parts_;
    std::unique_ptr<RemoteSupportAuditStore> audit_;
};

// The host is taken by value so that the coroutine's own frame keeps it alive until the poll ends,
// even if the timer's callback is gone by then.
QCoro::Task<void> pollOnce(std::shared_ptr<RemoteSupportHost> host) { co_await host->pollRemoteSupportRequests(); }

// The lock is taken when the clean-up starts: a host already gone leaves nothing to do, and a live
// one is held until the awaited clean-up is over.
QCoro::Task<void> cleanUpOnSignOut(std::weak_ptr<RemoteSupportHost> weak) {
    if (std::shared_ptr<RemoteSupportHost> alive = weak.lock()) co_await alive->signOutRemoteCleanup();
}

QCoro::Task<void> revokeOnHostStop(std::weak_ptr<RemoteSupportHost> weak) {
    if (std::shared_ptr<RemoteSupportHost> alive = weak.lock()) co_await alive->revokeRemoteSupportConsent();
}

}  // namespace

std::shared_ptr<RemoteSupportHost> startRemoteSupportPolling(AppShellRuntime& runtime, RemoteSupportHostParts parts) {
    AppShellState& state = runtime.state;
    if (!state.remoteSupport) {
        // Taken out first, because the next line moves the rest of the parts into the adapter. On
        // later calls the host exists and the passed parts are not used.
        RemoteHostPlatform platform = std::move(parts.platform);
        auto shell = std::make_shared<ShellRemoteSupportHost>(runtime, std::move(parts));
        state.remoteSupport = std::make_shared<RemoteSupportHost>(std::move(shell), std::move(platform));
        std::shared_ptr<RemoteSupportHost> made = state.remoteSupport;
        // The callbacks below are stored outside the host; a strong pointer in them would keep it
        // alive after the state lets it go.
        std::weak_ptr<RemoteSupportHost> weak = made;
        runtime.session.signOutRemoteCleanup = [weak] { return cleanUpOnSignOut(weak); };
        // Closing the window ends the program: its live session ends first.
        endLiveSessionOnQuit(weak);
        // The host's indicator window stops the session as the banner does.
        if (state.hostCalls != nullptr) {
            state.hostCalls->setStopCallback([weak] { return revokeOnHostStop(weak); });
        }
    }
    std::shared_ptr<RemoteSupportHost> host = state.remoteSupport;
    // The restart is done on every call: the old timer stops and the pacing starts afresh before
    // the new timer is set, so repeated calls leave one timer running.
    state.remoteSupportPollTimer.cancel();
    resetRemoteSupportPollPacing(state.remoteSupportPollPacing);
    state.remoteSupportPollTimer.startPeriodic(state.clock(), kRemoteSupportPollPeriod,
                                               [host] { static_cast<void>(pollOnce(host)); });
    // The first poll does not wait for the timer's first period. Dropping the task does not stop
    // it: a QCoro task starts at once and runs on without its handle.
    static_cast<void>(pollOnce(host));
    return host;
}

}  // namespace nurv
