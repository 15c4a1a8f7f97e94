#pragma once
// The point computer's remote support over the fake server: a scripted
// shell (flags, pacing, device, token, consent answers, notices, log and
// indicator calls), a launcher of probe children the test ends, and the
// server's request poll, decisions, signals, ends and audit uploads.

#include "support/clock_drive.h"
#include "support/host_requests/capture_probe.h"
#include "support/host_requests/remote_support_host.h"
#include "support/host_requests/remote_support_poll_pacing.h"
#include "support/host_requests/remote_support_requests.h"

#include "remote_support_fixture.h"

#include <deque>
#include <string>
#include <vector>

namespace nurv::testing {

inline const std::string kFirstSession = "5e55a0a0-0000-4000-8000-000000000001";
inline const std::string kFirstCompact = "5e55a0a0000040008000000000000001";
inline const std::string kSecondSession = "5e55a0a0-0000-4000-8000-000000000002";

inline Json remoteSessionJson(const std::string& id, const std::string& status, const std::string& mode = "interactive",
                              const std::string& scope = "application", std::int64_t ttl = 1800) {
    return Json{{"id", id},
                {"device_id", kTestDeviceId},
                {"controller_user_id", "9"},
                {"controller_name", "Иван Петров"},
                {"access_mode", mode},
                {"capture_scope", scope},
                {"status", status},
                {"created_at", "2026-01-01T00:00:00Z"},
                {"active_ttl_seconds", ttl}};
}

// A started probe child: the test ends it with a code, or it hangs.
class FakeProbeChild final : public ProbeChildProcess {
public:
    explicit FakeProbeChild(std::shared_ptr<int> kills) : kills_(std::move(kills)) {}
    void kill() override { ++*kills_; }

private:
    std::shared_ptr<int> kills_;
};

class FakeProbeLauncher final : public ProbeProcessLauncher {
public:
    std::unique_ptr<ProbeChildProcess> startOwnProgram(std::vector<std::string> arguments,
                                                       std::function<void(int)> exited) override {
        starts.push_back(arguments);
        if (failsToStart) throw StateError("cannot start");
        if (exitCode) exited(*exitCode);
        return std::make_unique<FakeProbeChild>(kills);
    }

    std::optional<int> exitCode;  // none: the child never ends
    bool failsToStart = false;
    std::vector<std::vector<std::string>> starts;
    std::shared_ptr<int> kills = std::make_shared<int>(0);
};

class FakeHostShell final : public RemoteSupportHostShell {
public:
    FakeHostShell(ApiClient& api, RemoteSupportAuditStore& audit, FakeClock& clock)
        : api_(api), audit_(audit), clock_(clock) {
        device.deviceId = kTestDeviceId;
        device.deviceKey = kTestDeviceKey;
    }

    bool mounted() const override { return isMounted; }
    bool onNextBackend() const override { return nextBackend; }
    bool databaseReady() const override { return ready; }
    bool remotePollDue() const override { return remoteSupportPollAllowed(pacing, clock_.now()); }
    void adjustRemotePollInterval(bool activity) override {
        activities.push_back(activity);
        nurv::adjustRemotePollInterval(pacing, activity, clock_.now());
    }
    QCoro::Task<std::optional<DeviceSession>> currentSupportDeviceSession() override {
        if (!hasDevice) co_return std::nullopt;
        // A copy: the member stays for later polls.
        const std::optional<DeviceSession> copy(device);
        co_return copy;
    }
    QCoro::Task<std::string> sharedAccessTokenRequest() override { co_return std::string("access-7"); }
    QCoro::Task<std::optional<bool>> askRemoteSupportConsent(RemoteSupportSession request) override {
        asked.push_back(request);
        if (holdConsent) co_return co_await *holdConsent;
        if (consent.empty()) co_return std::nullopt;
        const std::optional<bool> answer = consent.front();
        consent.pop_front();
        co_return answer;
    }
    bool unattendedDesktopAllowed() const override { return allowUnattended; }
    QCoro::Task<bool> probeDesktopCaptureSupport() override {
        co_return co_await nurv::probeDesktopCaptureSupport(&launcher, &clock_);
    }
    void showStatusNotice(std::string text) override { notices.push_back(std::move(text)); }
    void setLastSyncError(std::string text) override { lastSyncError = std::move(text); }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
    QCoro::Task<void> showDesktopIndicator(std::string controllerName) override {
        indicator.push_back("show " + controllerName);
        if (indicatorFails) throw StateError("The app-window channel is not available.");
        co_return;
    }
    QCoro::Task<void> hideDesktopIndicator() override {
        indicator.push_back("hide");
        co_return;
    }
    void applyChange(const std::function<void()>& change) override {
        change();
        ++changes;
    }
    ApiClient& api() override { return api_; }
    RemoteSupportAuditStore& auditStore() override { return audit_; }
    Clock& clock() override { return clock_; }

    bool isMounted = true;
    bool nextBackend = true;
    bool ready = true;
    bool hasDevice = true;
    bool allowUnattended = false;
    bool indicatorFails = false;
    DeviceSession device;
    RemoteSupportPollPacing pacing;
    std::vector<bool> activities;
    std::deque<std::optional<bool>> consent;
    std::optional<Completion<std::optional<bool>>> holdConsent;
    std::vector<RemoteSupportSession> asked;
    FakeProbeLauncher launcher;
    std::vector<std::string> notices;
    std::string lastSyncError;
    std::vector<std::string> log;
    std::vector<std::string> indicator;
    int changes = 0;

private:
    ApiClient& api_;
    RemoteSupportAuditStore& audit_;
    FakeClock& clock_;
};

class RemoteSupportHostTest : public RemoteSupportFixture {
protected:
    void SetUp() override {
        RemoteSupportFixture::SetUp();
        shell = std::make_shared<FakeHostShell>(*api, *store, clock);
        platform.bindAppWindowInjector = [this]() -> QCoro::Task<std::shared_ptr<RemoteInputInjector>> {
            return injectorOf(windowInjector);
        };
        platform.createDesktopInputInjector = [this] { return desktopInjector; };
        platform.captureAppWindowStream = fixedCapture(RemoteCapture{1, 0, 1280, 720, nullptr}, nonces);
        platform.capturePrimaryDesktopStream = fixedCapture(RemoteCapture{1, 0, 1920, 1080, nullptr}, nonces);
        platform.peerFactory = peers;
        platform.returnFreedMemory = [returns = freedReturns] { ++*returns; };
        server.route("GET", kRemoteSupportRequestsPath,
                     [this](const RecordedRequest&) { return FakeResponse::json(200, pollAnswer); });
        server.setFallback([this](const RecordedRequest& request) { return answerSessionCall(request); });
    }
    void TearDown() override {
        if (host) host->disposeRemoteSupport();
        // Whatever the disposal started ends before the server goes.
        ClockDrive drive;
        drive.within = std::chrono::seconds(20);
        runOnClock(
            clock, [] { return AppHttpClient::requestsInFlightInProcess() == 0; }, drive);
        host.reset();
        RemoteSupportFixture::TearDown();
    }

    static QCoro::Task<std::shared_ptr<RemoteInputInjector>> injectorOf(std::shared_ptr<RecordingInjector> injector) {
        co_return injector;
    }

    // The session paths of the point computer, answered from `decisions`
    // and `serverStatus`.
    FakeResponse answerSessionCall(const RecordedRequest& request) {
        const std::string base = "/api/sync/remote-support/sessions/";
        if (request.path.rfind(base, 0) != 0) return FakeResponse::json(404, Json::object());
        const std::string rest = request.path.substr(base.size());
        const std::string id = rest.substr(0, rest.find('/'));
        const std::string tail = rest.substr(id.size());
        if (tail == "/decision") {
            const bool accept = request.json().value("decision", "") == "accept";
            const std::string status = accept ? acceptedStatus : "rejected";
            return FakeResponse::json(200, remoteSessionJson(id, status, decidedMode, decidedScope));
        }
        if (tail == "/signals" && request.method == "GET") {
            return FakeResponse::json(
                200,
                Json{{"session", remoteSessionJson(id, "active")}, {"signals", Json::array()}, {"next_sequence", 1}});
        }
        if (tail == "/signals") return FakeResponse::json(200, Json::object());
        if (tail == "/ice-config") return iceConfigAnswer();
        if (tail == "/end") return FakeResponse::json(200, remoteSessionJson(id, "ended"));
        if (tail == "/actions") {
            if (failAudit) return FakeResponse::json(503, Json{{"detail", "busy"}});
            return auditEventAnswer(request.json());
        }
        return FakeResponse::json(404, Json::object());
    }

    std::shared_ptr<RemoteSupportHost> makeHost() {
        host = std::make_shared<RemoteSupportHost>(shell, platform);
        return host;
    }
    // One poll to its end; the clock moves by `step` while it waits.
    void poll(Duration step = std::chrono::milliseconds(100)) {
        if (!host) makeHost();
        StartedTask<void> task(host->pollRemoteSupportRequests());
        settle(task, step, 600);
        ASSERT_TRUE(task.done());
    }
    // The poll may run again (the pacing's earliest time passed).
    void passPacing() { shell->pacing.nextAllowedAt.reset(); }
    // The request poll once a second, for that many seconds of fake time.
    void pollEverySecondFor(int seconds) {
        for (int second = 0; second < seconds; ++second) {
            passPacing();
            poll();
            clock.advance(std::chrono::seconds(1));
            turn();
        }
    }
    // Turns the loop and runs the calls due, then lets the requests on their
    // way reach the server and end: a count of turns alone depends on how
    // fast the machine is.
    void turn(int rounds = 20) {
        for (int i = 0; i < rounds; ++i) {
            spinPending();
            clock.runDue();
        }
        turnUntilQuiet();
        clock.runDue();
    }

    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& tail) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == method && request.path.size() >= tail.size() &&
                request.path.compare(request.path.size() - tail.size(), tail.size(), tail) == 0)
                found.push_back(request);
        }
        return found;
    }

    std::shared_ptr<FakeHostShell> shell;
    RemoteHostPlatform platform;
    std::shared_ptr<RecordingInjector> windowInjector = std::make_shared<RecordingInjector>();
    std::shared_ptr<RecordingInjector> desktopInjector = std::make_shared<RecordingInjector>();
    std::shared_ptr<std::vector<std::string>> nonces = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<RecordingPeerFactory> peers = std::make_shared<RecordingPeerFactory>();
    std::shared_ptr<int> freedReturns = std::make_shared<int>(0);
    std::shared_ptr<RemoteSupportHost> host;
    Json pollAnswer = Json{{"pending_requests", Json::array()}, {"active_session", nullptr}};
    std::string acceptedStatus = "active";
    std::string decidedMode = "interactive";
    std::string decidedScope = "application";
    bool failAudit = false;
};

}  // namespace nurv::testing
