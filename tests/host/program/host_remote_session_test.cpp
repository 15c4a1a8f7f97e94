// The point computer's session with the program's own window capture over
// the real WebRTC stack, against python3-aiortc as an independent
// controller (a child process whose signals travel as JSON lines): the
// controller receives frames of the host's main window at the window's
// size, and its click is audited before it reaches the injector. No test
// frame source is involved: the capture is the one the program uses.
#include "vantle_window.h"

#include "support/capture/capture_streams.h"
#include "support/host_requests/remote_host_platform.h"
#include "webrtc/native_webrtc_stack.h"

#include "child_process_operations.h"
#include "paced_clock.h"
#include "remote_support_fixture.h"

#include <QTest>

namespace nurv::host {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcessOperations;
using testing::kTestSessionId;

constexpr int kFramesToReceive = 5;

TEST(HostRemoteSessionTest, AnIndependentControllerSeesTheMainWindowAndItsClickIsAudited) {
    VantleWindowPlatform platform;
    platform.tray = std::make_unique<RecordingTrayHost>();
    platform.indicator = std::make_unique<RecordingIndicatorWindow>();
    platform.startup = std::make_unique<RecordingStartupRegistry>();
    VantleWindowSettings settings;
    settings.edition = HostEdition::demo;
    settings.executablePath = QStringLiteral("/opt/nurv/NURV_Demo");
    VantleWindow window(settings, std::move(platform));
    window.EndLoopOnDestroy([] {});
    ASSERT_TRUE(window.Open(QString::fromStdString(expectedMainWindowTitle()), QPoint(10, 10), QSize(320, 240)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const RemoteInputCommand click =
        RemotePointerInput(RemotePointerAction::down, NormalizedPoint(0.5, 0.5), RemotePointerButton::primary);
    QProcess child;
    child.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(NURV_INDEPENDENT_CONTROLLER),
         QString::fromStdString(encodeControlMessage(click, 1, kTestSessionId)), QString::number(kFramesToReceive)});
    ASSERT_TRUE(child.waitForStarted(10000)) << "python3-aiortc is installed by scripts/setup";

    testing::FakeClock clock;
    testing::PacedClock pace(clock);
    auto stack = std::make_shared<NativeWebRtcStack>(NativeWebRtcOptions{true});
    installRemoteWebRtcStack(stack);
    const RemoteHostPlatform point = hostRemoteSupportPlatform(&window.channel());
    auto ops = std::make_shared<ChildProcessOperations>(child);
    auto injector = std::make_shared<testing::RecordingInjector>();
    auto host = std::make_shared<RemoteHostSession>(
        kTestSessionId, ops, clock.now() + 2h, clock, injector, point.captureAppWindowStream, stack,
        testing::fixedIceServers(Json::array({Json{{"urls", {"stun:127.0.0.1:9"}}}})));
    testing::StartedTask<void> start(host->startHostSession());

    const bool controlled = testing::spinUntil(
        [&] {
            pace.step();
            return injector->injected.size() == 1 && ops->videoReport.has_value();
        },
        60s);
    installRemoteWebRtcStack(nullptr);
    ASSERT_TRUE(controlled) << host->statusText() << " / " << host->detailText().value_or("") << " / "
                            << child.readAllStandardError().toStdString();
    EXPECT_EQ(*ops->videoReport,
              (Json{{"width", window.width()}, {"height", window.height()}, {"frames", kFramesToReceive}}));
    ASSERT_EQ(ops->actions.size(), 1u);
    EXPECT_EQ(ops->actions.front().sessionId, kTestSessionId);
    EXPECT_EQ(ops->actions.front().actionType, RemoteActionType::pointer);
    EXPECT_EQ(injector->injected.front(), click);
    EXPECT_EQ(window.windowTitle().toStdString(), expectedMainWindowTitle());

    testing::StartedTask<void> ending(host->endHostSessionByUser(RemoteSessionEndReason::consentRevoked));
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            pace.step();
            return ending.done() && child.state() == QProcess::NotRunning;
        },
        20s));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace nurv::host
