// The point computer's session over the real WebRTC stack against another
// WebRTC implementation as the controller (python3-aiortc, a child process
// whose signals travel as JSON lines): its control message reaches the
// injector and the captured video reaches it. Everything stays on
// 127.0.0.1.

#include "core/base/enum_text.h"
#include "paced_clock.h"
#include "remote_support_fixture.h"
#include "webrtc/native_webrtc_stack.h"

#include <QProcess>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

// The signals of one session carried to and from the child process.
class ChildProcessOperations final : public RemoteSessionOperations {
public:
    explicit ChildProcessOperations(QProcess& child) : child_(child) {}

    QCoro::Task<void> sendSignal(RemoteSignal signal) override {
        const Json line = Json{{"kind", remoteSignalKindWord(signal.kind)}, {"payload", signal.payload}};
        child_.write(QByteArray::fromStdString(line.dump() + "\n"));
        co_return;
    }
    QCoro::Task<SignalPollResult> pollSignals(std::string sessionId, std::int64_t afterSequence) override {
        readChild(sessionId);
        SignalPollResult result;
        result.status = RemoteServerSessionStatus::active;
        for (const ReceivedRemoteSignal& signal : received_) {
            if (signal.sequence > afterSequence) result.received.push_back(signal);
        }
        co_return result;
    }
    QCoro::Task<void> endSession(std::string, std::string, std::string) override { co_return; }
    QCoro::Task<void> recordAction(RemoteActionRecord) override { co_return; }

    // The first frame the child reported: {"width", "height"}.
    std::optional<Json> videoReport;

private:
    void readChild(const std::string& sessionId) {
        while (child_.canReadLine()) {
            const Json line = Json::parse(child_.readLine().toStdString());
            const std::string kind = line.at("kind").get<std::string>();
            if (kind == "video") {
                videoReport = line.at("payload");
                continue;
            }
            const std::int64_t sequence = static_cast<std::int64_t>(received_.size()) + 1;
            received_.push_back(ReceivedRemoteSignal{
                sessionId, sequence, "child-" + std::to_string(sequence), RemoteSignalSender::controller,
                *parseEnumValueName<RemoteSignalKind>(kind), line.at("payload"), std::nullopt});
        }
    }

    QProcess& child_;
    std::vector<ReceivedRemoteSignal> received_;
};

TEST(IndependentControllerTest, AnotherWebRtcPeerControlsThePointComputerAndSeesItsVideo) {
    const RemoteInputCommand click = RemotePointerInput(RemotePointerAction::move, NormalizedPoint(0.25, 0.75));
    QProcess child;
    child.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(NURV_INDEPENDENT_CONTROLLER),
                 QString::fromStdString(encodeControlMessage(click, 1, kTestSessionId))});
    ASSERT_TRUE(child.waitForStarted(10000)) << "python3-aiortc is installed by scripts/setup";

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
    const bool controlled = spinUntil(
                                [&] {
                                    pace.step();
                                    frames->pushFrame(frame);
                                    return (injector->injected.size() == 1 && ops->videoReport.has_value()) ||
                                           child.state() == QProcess::NotRunning;
                                },
                                120s) &&
                            injector->injected.size() == 1 && ops->videoReport.has_value();
    ASSERT_TRUE(controlled) << host->statusText() << " / " << host->detailText().value_or("") << " / "
                            << child.readAllStandardError().toStdString();
    EXPECT_EQ(injector->injected.front(), click);
    EXPECT_EQ(*ops->videoReport, (Json{{"width", 64}, {"height", 48}}));

    // The employee ends it: the hangup reaches the child, which closes.
    StartedTask<void> ending(host->endHostSessionByUser(RemoteSessionEndReason::consentRevoked));
    ASSERT_TRUE(spinUntil(
        [&] {
            pace.step();
            return ending.done() && child.state() == QProcess::NotRunning;
        },
        20s));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace nurv::testing
