// A window session of the built host driven by the super-administrator's
// own controller side, everything on the real clock: the host signs the
// cashier in against the stand-in, captures its window and sends it over
// the WebRTC stack; the controller is the application's remote screen
// opening (session request, the wait for consent, the controller session
// on the WebRTC stack, its input handling and its end), run by this test
// executable as a process of its own inside the test's network, where the
// stand-in listens on the address the build has compiled in.

#include "host_process_runs.h"

#include "core/base/exception_text.h"
#include "core/net/api_client.h"
#include "core/net/backend_config.h"
#include "support/async_test.h"
#include "support/child_process.h"
#include "support/controller/remote_controller_opening.h"
#include "support/controller/remote_screen_viewer_state.h"
#include "support/devices/support_devices.h"
#include "support/private_network.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_support_admin_calls.h"
#include "support/standin_process.h"
#include "support/xvfb_server.h"
#include "webrtc/native_webrtc_stack.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSocketNotifier>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nurv::host {
namespace {

using namespace std::chrono_literals;

// Each wait lasts until what it waits for has happened; this bound only
// ends a wait that something broke, long after a loaded machine's pace.
constexpr auto kEventBound = 120s;

constexpr const char* kControllerSide = "RealControllerSessionTest.DISABLED_TheSuperAdministratorsSide";
constexpr const char* kTypedSearch = "Petrov";
// The host's main window, as the controller's video shows it.
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
// The controller's mark once its session is active with the window's frames.
constexpr const char* kActiveMark = "controller-active";

QCoro::Task<std::string> givenText(std::string text) { co_return text; }
QCoro::Task<void> nothingMore() { co_return; }

// The remote screen's layer as the window shows it: its first frame starts
// the screen; its removal disposes of it. The state stays readable here.
class HeldRemoteScreen final : public RemoteScreenPresenter {
public:
    int presentRemoteScreen(std::shared_ptr<RemoteScreenViewerState> screen) override {
        shown = std::move(screen);
        live = true;
        std::weak_ptr<RemoteScreenViewerState> weak = shown;
        QMetaObject::invokeMethod(
            qApp,
            [weak] {
                if (std::shared_ptr<RemoteScreenViewerState> screen = weak.lock()) screen->startAfterFirstFrame();
            },
            Qt::QueuedConnection);
        return 1;
    }
    bool isRemoteScreenShown(int entry) const override { return live && entry == 1; }
    void removeRemoteScreen(int) override {
        live = false;
        if (shown) shown->dispose();
    }

    std::shared_ptr<RemoteScreenViewerState> shown;
    bool live = false;
};

// How many colours the frame holds, counted up to `enough`.
std::size_t coloursOf(const RemoteVideoFrame& frame, std::size_t enough) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < frame.height && colours.size() < enough; ++y) {
        const std::uint8_t* row = frame.pixels->data() + static_cast<std::size_t>(y) * frame.stride;
        for (int x = 0; x < frame.width && colours.size() < enough; ++x) {
            const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 4;
            colours.insert(std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16);
        }
    }
    return colours.size();
}

bool hasWindowFrame(const RemoteScreenViewerState& screen) {
    const std::shared_ptr<RemoteVideoRenderer>& renderer = screen.renderer();
    const std::optional<RemoteVideoFrame> frame = renderer ? renderer->latestFrame() : std::nullopt;
    return frame && frame->width == kWindowWidth && frame->height == kWindowHeight && frame->pixels;
}

// The super-administrator's side, started by the case below inside its
// network: signs in as super, opens the remote screen of the one support
// device, and once its session is active with frames of the window, clicks
// into the rentals search field and types a text on the screen; a line on
// its standard input (or its end) ends the session from the screen.
TEST(RealControllerSessionTest, DISABLED_TheSuperAdministratorsSide) {
    auto stack = std::make_shared<NativeWebRtcStack>();
    installRemoteWebRtcStack(stack);
    Clock& clock = Clock::system();
    const ApiClient::InstallationIdProvider installation = [] { return givenText("controller-side-installation"); };
    ApiClient api(BackendConfig(), installation, clock);
    ApiRequestOptions login;
    login.body = Json{{"login", "super"}, {"password", "velo-super"}};
    const std::string token =
        testing::runTask(api.requestApiJson("POST", "/api/auth/login", login)).value("access_token", std::string());
    ASSERT_FALSE(token.empty());
    const std::vector<SupportDevice> devices = testing::runTask(fetchSupportDevices(api, token));
    ASSERT_EQ(devices.size(), 1u);

    auto presenter = std::make_shared<HeldRemoteScreen>();
    std::vector<std::string> shownFailures;
    RemoteControllerServices services;
    services.clock = &clock;
    services.api = [&api] { return &api; };
    services.account = [] {
        RemoteAccountSnapshot account;
        account.shellMounted = true;
        account.loginGeneration = 1;
        account.userId = "1";
        account.role = "super_admin";
        return account;
    };
    const std::function<QCoro::Task<std::string>()> superToken = [token] { return givenText(token); };
    services.accessToken = superToken;
    services.showOperationError = [&shownFailures](std::string title, std::exception_ptr error) {
        shownFailures.push_back(title + ": " + exceptionText(error));
        return nothingMore();
    };
    services.presenter = [presenter]() -> RemoteScreenPresenter* { return presenter.get(); };
    // The connection as the application starts it.
    services.startConnection = [](std::shared_ptr<RemoteControllerSession> session,
                                  std::shared_ptr<RemoteSignalingClient>) -> QCoro::Task<void> {
        co_await session->startRemoteControllerSession();
    };
    services.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    auto shell = std::make_shared<RemoteControllerShell>(std::move(services));
    testing::StartedTask<void> opening(openRemoteScreen(shell, remoteScreenDeviceFacts(devices.front())));

    const QDeadlineTimer activeBound(kEventBound);
    const auto screenActive = [&] {
        return presenter->shown && presenter->shown->controllerActive() && hasWindowFrame(*presenter->shown);
    };
    ASSERT_TRUE(testing::spinUntilOrEnded(screenActive, [&] { return opening.done() || activeBound.hasExpired(); }))
        << (shownFailures.empty() ? std::string("(no failure shown)") : shownFailures.front());
    RemoteScreenViewerState& screen = *presenter->shown;
    const RemoteVideoFrame frame = *screen.renderer()->latestFrame();
    // The cashier's window, not a flat test colour.
    EXPECT_GE(coloursOf(frame, 64), 64u);
    std::printf("%s %dx%d\n", kActiveMark, frame.width, frame.height);
    std::fflush(stdout);

    // A click and a text on the screen, which shows the window at its size.
    const RemoteScreenSize shown{kWindowWidth, kWindowHeight};
    const RemoteScreenGeometry geometry{shown, shown};
    const NormalizedPoint field = rentalsSearchField();
    const RemoteScreenPoint at{field.x() * kWindowWidth, field.y() * kWindowHeight};
    screen.input().pointerMove(at, geometry);
    screen.input().pointerDown(1, Qt::LeftButton, at, geometry);
    screen.input().pointerUp(1, at, geometry);
    for (const char letter : std::string(kTypedSearch)) {
        screen.input().key(
            RemoteKeyEventFacts{true, false, Qt::Key_A + (std::toupper(letter) - 'A'), {}, std::string(1, letter)});
    }

    bool endAsked = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0 || byte == '\n') {
            endAsked = true;
            input.setEnabled(false);
        }
    });
    const std::shared_ptr<RemoteControllerSession> session = screen.handle()->session();
    ASSERT_TRUE(testing::spinUntilOrEnded([&] { return endAsked; }, [&] { return session->isOver(); }))
        << session->statusText() << " / " << session->detailText().value_or("");
    EXPECT_EQ(session->phase(), RemoteSessionPhase::active) << session->detailText().value_or("");

    // «Завершить» of the screen: the controller ends the session and the
    // opening ends it on the server.
    testing::StartedTask<void> closing(screen.closeRemoteScreen());
    const QDeadlineTimer endBound(kEventBound);
    ASSERT_TRUE(testing::spinUntilOrEnded([&] { return opening.done() && closing.done(); },
                                          [&] { return endBound.hasExpired(); }));
    EXPECT_EQ(opening.error(), nullptr);
    EXPECT_TRUE(shownFailures.empty()) << shownFailures.front();
    EXPECT_EQ(session->endReason(), RemoteSessionEndReason::userFinished) << session->statusText();
    EXPECT_FALSE(presenter->live);
    RemoteSupportAdminCalls calls(api, superToken, clock);
    const RemoteSupportSessionDetail detail =
        testing::runTask(calls.fetchRemoteSessionDetail(session->sessionId(), std::nullopt));
    EXPECT_EQ(detail.session.status, "ended");
    EXPECT_EQ(detail.session.endReason, "user_finished");
    shell->detach();
    installRemoteWebRtcStack(nullptr);
}

// Until `done`, or the bound, the host or the controller has ended.
bool waitWhileBothRun(const std::function<bool()>& done, const HostRun& host, const QProcess& controller) {
    const QDeadlineTimer bound(kEventBound);
    return testing::spinUntilOrEnded(
        done, [&] { return bound.hasExpired() || !host.running() || controller.state() == QProcess::NotRunning; });
}

// The cashier, who has answered the tour offer of a first sign-in before,
// signs in by typing into the host's window on a display of its own and
// allows the window session in the consent dialog. The controller side
// receives the window's frames at its size, its click and text land in the
// rentals search field (the cashier's stored search holds the text while
// the session runs), and its end ends the session on both sides and on the
// server while the host runs on.
TEST(RealControllerSessionTest, TheSuperAdministratorsRemoteScreenDrivesTheRealHostsWindow) {
    StandinNetworkAndDisplay world;
    if (!world.network.ready()) GTEST_SKIP() << "a network namespace of the test's own needs root";
    ASSERT_TRUE(world.start());
    const testing::PrivateNetwork& network = world.network;
    const testing::StandinProcess& standin = world.standin;
    const testing::XvfbServer& xvfb = world.xvfb;
    HostCopies copies;
    HostRun host(copies.path("NURV_Demo"), {}, newScope(), xvfb.display(), &network, {}, "kassir");
    ASSERT_TRUE(signInByTyping(xvfb.display(), host, standin, QStringLiteral("kassir"), QStringLiteral("velo-kassa")));
    // The point computer is a support device once its heartbeat came.
    const auto reported = [&] {
        const std::vector<std::string> log = standin.requestLog();
        return std::find(log.begin(), log.end(), "POST /api/sync/support-heartbeat") != log.end();
    };
    const QDeadlineTimer heartbeatBound(kEventBound);
    ASSERT_TRUE(testing::spinUntilOrEnded(reported, [&] { return heartbeatBound.hasExpired() || !host.running(); }))
        << host.errors().toStdString();

    QProcess consent;
    allowOnceTheConsentShows(consent, xvfb.display(), host);
    QProcess controller;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GTEST_FILTER", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
        environment.remove(QString::fromLatin1(name));
    controller.setProcessEnvironment(environment);
    controller.setProcessChannelMode(QProcess::SeparateChannels);
    controller.start(
        network.launcher(),
        network.launcherArguments(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_brief=1"),
                                   QStringLiteral("--gtest_filter=") + QString::fromLatin1(kControllerSide)}));
    ASSERT_TRUE(testing::waitUntilStarted(controller));
    QByteArray said;
    const auto sideActive = [&] {
        said += controller.readAllStandardOutput();
        return said.contains(QByteArray(kActiveMark) + ' ' + QByteArray::number(kWindowWidth) + 'x' +
                             QByteArray::number(kWindowHeight) + '\n');
    };
    const auto sideFailure = [&] {
        return said.toStdString() + controller.readAllStandardError().toStdString() + host.debugLog().toStdString();
    };
    ASSERT_TRUE(waitWhileBothRun(sideActive, host, controller)) << sideFailure();
    std::string searched;
    const auto stored = [&] {
        searched = storedRentalsSearch(host);
        return searched == kTypedSearch;
    };
    EXPECT_TRUE(waitWhileBothRun(stored, host, controller)) << "the rentals search holds \"" << searched << "\"";
    EXPECT_EQ(consent.state(), QProcess::NotRunning);

    // The controller side ends the session and then itself.
    controller.write("\n");
    controller.closeWriteChannel();
    ASSERT_TRUE(testing::waitUntilEnded(controller));
    EXPECT_EQ(controller.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(controller.exitCode(), 0) << sideFailure();
    // The host's session ended with its frames sent, and the host runs on.
    const auto hostEnded = [&] {
        const QByteArray log = host.debugLog();
        return log.contains(": phase ended") && log.contains(": frames sent: ");
    };
    const QDeadlineTimer endBound(kEventBound);
    EXPECT_TRUE(testing::spinUntilOrEnded(hostEnded, [&] { return endBound.hasExpired() || !host.running(); }))
        << host.debugLog().toStdString();
    EXPECT_TRUE(host.running());
    if (consent.state() != QProcess::NotRunning) consent.kill();
    testing::waitUntilEnded(consent);
}

}  // namespace
}  // namespace nurv::host
