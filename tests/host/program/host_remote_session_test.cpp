// The point computer's session with the program's own window capture over
// the real WebRTC stack, against python3-aiortc as an independent
// controller (a child process whose signals travel as JSON lines): the
// controller receives frames of the host's main window at the window's
// size, or of the X display for a desktop session, and its click is audited
// before it reaches the injector. No test frame source is involved: the
// capture is the one the program uses.
#include "demo_window_parts.h"
#include "vantle_window.h"

#include "support/capture/capture_streams.h"
#include "support/child_process.h"
#include "support/host_requests/remote_host_platform.h"
#include "webrtc/native_webrtc_stack.h"

#include "child_process_operations.h"
#include "paced_clock.h"
#include "remote_support_fixture.h"
#include "support/xvfb_server.h"

#include <QTest>
#include "support/async_test.h"

namespace nurv::host {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcessOperations;
using testing::kTestSessionId;

constexpr int kFramesToReceive = 5;

class HostRemoteSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<VantleWindow>(demoSettings(), recordingPlatform());
        window->EndLoopOnDestroy([] {});
        ASSERT_TRUE(window->Open(QString::fromStdString(expectedMainWindowTitle()), QPoint(10, 10), QSize(320, 240)));
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
        installRemoteWebRtcStack(stack);
    }
    void TearDown() override { installRemoteWebRtcStack(nullptr); }

    // Runs the session with `capture` until the controller has its frames and
    // the session has injected the click; the controller's video report.
    std::optional<Json> watchAndClick(RemoteCaptureOperation capture) {
        QProcess child;
        child.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(NURV_INDEPENDENT_CONTROLLER),
                     QString::fromStdString(encodeControlMessage(click, 1, kTestSessionId)),
                     QString::number(kFramesToReceive)});
        if (!testing::waitUntilStarted(child)) {
            ADD_FAILURE() << "python3-aiortc is installed by scripts/setup";
            return std::nullopt;
        }
        testing::FakeClock clock;
        testing::PacedClock pace(clock);
        auto ops = std::make_shared<ChildProcessOperations>(child);
        auto host = std::make_shared<RemoteHostSession>(
            kTestSessionId, ops, clock.now() + 2h, clock, injector, std::move(capture), stack,
            testing::fixedIceServers(Json::array({Json{{"urls", {"stun:127.0.0.1:9"}}}})));
        testing::StartedTask<void> start(host->startHostSession());
        // Until the click and the video report are in, or the controller or
        // the session has ended.
        const bool controlled =
            pace.until([&] { return injector->injected.size() == 1 && ops->videoReport.has_value(); },
                       [&] { return child.state() == QProcess::NotRunning || host->isOver(); });
        EXPECT_TRUE(controlled) << host->statusText() << " / " << host->detailText().value_or("") << " / "
                                << child.readAllStandardError().toStdString();
        // The click was audited before it was injected.
        EXPECT_EQ(ops->actions.size(), 1u);
        if (!ops->actions.empty()) {
            EXPECT_EQ(ops->actions.front().actionType, RemoteActionType::pointer);
        }
        testing::StartedTask<void> ending(host->endHostSessionByUser(RemoteSessionEndReason::consentRevoked));
        EXPECT_TRUE(pace.until([&] { return ending.done() && child.state() == QProcess::NotRunning; }));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return ops->videoReport;
    }

    const RemoteInputCommand click =
        RemotePointerInput(RemotePointerAction::down, NormalizedPoint(0.5, 0.5), RemotePointerButton::primary);
    std::shared_ptr<NativeWebRtcStack> stack = std::make_shared<NativeWebRtcStack>(NativeWebRtcOptions{true});
    std::shared_ptr<testing::RecordingInjector> injector = std::make_shared<testing::RecordingInjector>();
    std::unique_ptr<VantleWindow> window;
};

TEST_F(HostRemoteSessionTest, AnIndependentControllerSeesTheMainWindowAndItsClickIsAudited) {
    const RemoteHostPlatform point = hostRemoteSupportPlatform(&window->channel());
    const std::optional<Json> video = watchAndClick(point.captureAppWindowStream);
    EXPECT_EQ(video, (Json{{"width", window->width()}, {"height", window->height()}, {"frames", kFramesToReceive}}));
    ASSERT_EQ(injector->injected.size(), 1u);
    EXPECT_EQ(injector->injected.front(), click);
    EXPECT_EQ(window->windowTitle().toStdString(), expectedMainWindowTitle());
}

// The whole screen comes from the stack's own capture of the X display.
TEST_F(HostRemoteSessionTest, AnIndependentControllerSeesTheDesktop) {
    testing::XvfbServer xvfb(QStringLiteral("640x480x24"));
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb is installed by scripts/setup";
    const QByteArray previous = qgetenv("DISPLAY");
    qputenv("DISPLAY", xvfb.display());
    const RemoteHostPlatform point = hostRemoteSupportPlatform(&window->channel());
    const std::optional<Json> video = watchAndClick(point.capturePrimaryDesktopStream);
    if (previous.isEmpty()) {
        qunsetenv("DISPLAY");
    } else {
        qputenv("DISPLAY", previous);
    }
    EXPECT_EQ(video, (Json{{"width", 640}, {"height", 480}, {"frames", kFramesToReceive}}));
    ASSERT_EQ(injector->injected.size(), 1u);
    EXPECT_EQ(injector->injected.front(), click);
}

}  // namespace
}  // namespace nurv::host
