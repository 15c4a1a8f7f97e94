// The point computer's session over the real WebRTC stack against another
// WebRTC implementation as the controller (python3-aiortc, a child process
// whose signals travel as JSON lines): its control message reaches the
// injector and the captured video reaches it. Everything stays on
// 127.0.0.1.

#include "child_process_operations.h"
#include "paced_clock.h"
#include "remote_support_fixture.h"
#include "webrtc/native_webrtc_stack.h"

#include "support/child_process.h"

#include <QProcess>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

TEST(IndependentControllerTest, AnotherWebRtcPeerControlsThePointComputerAndSeesItsVideo) {
    const RemoteInputCommand click = RemotePointerInput(RemotePointerAction::move, NormalizedPoint(0.25, 0.75));
    QProcess child;
    child.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(NURV_INDEPENDENT_CONTROLLER),
                 QString::fromStdString(encodeControlMessage(click, 1, kTestSessionId))});
    ASSERT_TRUE(testing::waitUntilStarted(child)) << "python3-aiortc is installed by scripts/setup";

    FakeClock clock;
    PacedClock pace(clock);
    auto stack = std::make_shared<host::NativeWebRtcStack>(host::NativeWebRtcOptions{true});
    auto ops = std::make_shared<ChildProcessOperations>(child);
    auto injector = std::make_shared<RecordingInjector>();
    std::shared_ptr<RemoteFrameStream> frames = stack->openFrameCaptureStream();
    auto host = std::make_shared<RemoteHostSession>(
        kTestSessionId, ops, clock.now() + 2h, clock, injector,
        fixedCapture(RemoteCapture{1, 0, 64, 48, frames}, std::make_shared<std::vector<std::string>>()), stack,
        fixedIceServers(Json::array({Json{{"urls", {"stun:127.0.0.1:9"}}}})));
    StartedTask<void> start(host->startHostSession());

    RemoteVideoFrame frame{64, 48, 64 * 4, std::make_shared<std::vector<std::uint8_t>>(64 * 48 * 4, 0x80)};
    // Until the click and the video report are in, or the controller or the
    // session has ended.
    const bool controlled = pace.until(
        [&] {
            frames->pushFrame(frame);
            return injector->injected.size() == 1 && ops->videoReport.has_value();
        },
        [&] { return child.state() == QProcess::NotRunning || host->isOver(); });
    ASSERT_TRUE(controlled) << host->statusText() << " / " << host->detailText().value_or("") << " / "
                            << child.readAllStandardError().toStdString();
    EXPECT_EQ(injector->injected.front(), click);
    EXPECT_EQ(*ops->videoReport, (Json{{"width", 64}, {"height", 48}, {"frames", 1}}));

    // The employee ends it: the hangup reaches the child, which closes.
    StartedTask<void> ending(host->endHostSessionByUser(RemoteSessionEndReason::consentRevoked));
    ASSERT_TRUE(pace.until([&] { return ending.done() && child.state() == QProcess::NotRunning; }));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace nurv::testing
