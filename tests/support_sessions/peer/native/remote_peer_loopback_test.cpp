// The point computer's and the super-administrator's sessions over the real
// WebRTC stack, on 127.0.0.1 only, with the signals relayed in memory as the
// server relays them: they connect, a command crosses the control channel
// into the injector, the video reaches the controller's renderer, and a
// closed channel is replaced across an ICE restart. The video is encoded as
// a two-core machine allows: no thread at a real-time priority, one encoder
// thread.

#include "paced_clock.h"
#include "remote_support_fixture.h"
#include "webrtc/native_webrtc_stack.h"

#include <QDir>
#include <QFile>

#include <sched.h>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

// What the server keeps of one session's signals: each side polls what the
// other side sent, in one sequence.
struct SignalRelay {
    std::vector<ReceivedRemoteSignal> relayed;
    std::int64_t lastSequence = 0;
    std::vector<std::string> ends;
};

class RelayedOperations final : public RemoteSessionOperations {
public:
    RelayedOperations(std::shared_ptr<SignalRelay> relay, RemoteSignalSender side)
        : relay_(std::move(relay)), side_(side) {}

    QCoro::Task<void> sendSignal(RemoteSignal signal) override {
        relay_->relayed.push_back(ReceivedRemoteSignal{signal.sessionId, ++relay_->lastSequence, signal.requestId,
                                                       side_, signal.kind, signal.payload, std::nullopt});
        co_return;
    }
    QCoro::Task<SignalPollResult> pollSignals(std::string, std::int64_t afterSequence) override {
        SignalPollResult result;
        result.status = RemoteServerSessionStatus::active;
        for (const ReceivedRemoteSignal& signal : relay_->relayed) {
            if (signal.sender != side_ && signal.sequence > afterSequence) result.received.push_back(signal);
        }
        co_return result;
    }
    QCoro::Task<void> endSession(std::string, std::string reasonWord, std::string) override {
        relay_->ends.push_back(reasonWord);
        co_return;
    }
    QCoro::Task<void> recordAction(RemoteActionRecord) override {
        ++recorded;
        co_return;
    }

    int recorded = 0;

private:
    std::shared_ptr<SignalRelay> relay_;
    RemoteSignalSender side_;
};

// Holds the calling thread, and so every thread it starts from then on, to
// two of the cores it may use, and gives them back when it goes.
class OnTwoCores {
public:
    OnTwoCores() {
        sched_getaffinity(0, sizeof all_, &all_);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core) {
            if (CPU_ISSET(core, &all_)) {
                CPU_SET(core, &two);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof two, &two);
    }
    ~OnTwoCores() { sched_setaffinity(0, sizeof all_, &all_); }
    OnTwoCores(const OnTwoCores&) = delete;
    OnTwoCores& operator=(const OnTwoCores&) = delete;

private:
    cpu_set_t all_{};
};

// The names of this process's threads that run at a real-time scheduling
// policy, and how many threads carry a name.
struct ProcessThreads {
    std::vector<std::string> realTime;
    std::map<std::string, int> named;
};

ProcessThreads processThreads() {
    ProcessThreads threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly)) continue;  // the thread ended meanwhile
        const std::string name = comm.readAll().trimmed().toStdString();
        ++threads.named[name];
        const int policy = sched_getscheduler(static_cast<pid_t>(id.toInt()));
        if (policy == SCHED_FIFO || policy == SCHED_RR) threads.realTime.push_back(name);
    }
    return threads;
}

// One colour in every pixel, 0xffRRGGBB words.
RemoteVideoFrame solidFrame(int width, int height, std::uint32_t colour) {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>();
    for (int i = 0; i < width * height; ++i) {
        for (int shift : {0, 8, 16, 24}) pixels->push_back(static_cast<std::uint8_t>(colour >> shift));
    }
    return RemoteVideoFrame{width, height, width * 4, std::move(pixels)};
}

TEST(RemotePeerLoopbackTest, BothSessionsConnectCarryACommandAndTheVideo) {
    const OnTwoCores twoCores;
    FakeClock clock;
    PacedClock pace(clock);
    auto stack = std::make_shared<host::NativeWebRtcStack>(host::NativeWebRtcOptions{true});
    auto relay = std::make_shared<SignalRelay>();
    auto hostOps = std::make_shared<RelayedOperations>(relay, RemoteSignalSender::device);
    auto controllerOps = std::make_shared<RelayedOperations>(relay, RemoteSignalSender::controller);
    auto injector = std::make_shared<RecordingInjector>();
    auto nonces = std::make_shared<std::vector<std::string>>();
    // A STUN server on the loopback discard port: nothing answers, and
    // nothing leaves the machine.
    const RemoteIceServerProvider ice = fixedIceServers(Json::array({Json{{"urls", {"stun:127.0.0.1:9"}}}}));
    std::shared_ptr<RemoteFrameStream> frames = stack->openFrameCaptureStream();
    // Large enough for the encoder to split its work over threads where it
    // is told of more than two cores.
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    const RemoteCapture capture{1, 0, kWidth, kHeight, frames};

    auto host = std::make_shared<RemoteHostSession>(kTestSessionId, hostOps, clock.now() + 2h, clock, injector,
                                                    fixedCapture(capture, nonces), stack, ice);
    auto controller =
        std::make_shared<RemoteControllerSession>(kTestSessionId, controllerOps, clock.now() + 2h, clock, ice, stack);
    StartedTask<void> hostStart(host->startHostSession());
    StartedTask<void> controllerStart(controller->startRemoteControllerSession());

    // The session clock moves with the event loop, so that the polls carry
    // the signals; the capture sends frames meanwhile. Each wait on the
    // stack ends with what it waits for or with a session's end.
    const auto over = [&] { return host->isOver() || controller->isOver(); };
    const RemoteVideoFrame frame = solidFrame(kWidth, kHeight, 0xff2080c0);
    const bool connected = pace.until(
        [&] {
            frames->pushFrame(frame);
            return host->phase() == RemoteSessionPhase::active && controller->phase() == RemoteSessionPhase::active &&
                   controller->renderer()->latestFrame();
        },
        over);
    ASSERT_TRUE(connected) << host->statusText() << " / " << controller->statusText() << " / "
                           << controller->detailText().value_or("") << " / " << host->detailText().value_or("");
    ASSERT_TRUE(hostStart.done());
    ASSERT_TRUE(controllerStart.done());

    // The renderer holds the frame as it was sent, give or take the codec.
    const RemoteVideoFrame shown = *controller->renderer()->latestFrame();
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);
    const std::uint8_t* centre = shown.pixels->data() + kHeight / 2 * shown.stride + kWidth / 2 * 4;
    EXPECT_NEAR(centre[0], 0xc0, 24);  // blue
    EXPECT_NEAR(centre[1], 0x80, 24);  // green
    EXPECT_NEAR(centre[2], 0x20, 24);  // red
    // The library's threads keep the normal priority, and its encoder's
    // helper threads carry its queue's name.
    const ProcessThreads threads = processThreads();
    EXPECT_EQ(threads.realTime, std::vector<std::string>{});
    EXPECT_EQ(threads.named.count("EncoderQueue") == 0 ? 0 : threads.named.at("EncoderQueue"), 1);

    const RemoteInputCommand click = RemotePointerInput(RemotePointerAction::move, NormalizedPoint(0.5, 0.25));
    runTask(controller->sendControlCommand(click));
    ASSERT_TRUE(pace.until([&] { return injector->injected.size() == 1; }, over));
    EXPECT_EQ(injector->injected.front(), click);
    EXPECT_EQ(hostOps->recorded, 1);

    // The controller's channel closes while the connection stays up: it
    // opens a new one with an ICE restart offer, the point computer takes
    // it in place of the old one, and commands flow again. The wait is for
    // the point computer's new channel: while it still holds the old one,
    // the old one's close is still to come, and a command sent then is
    // dropped with the session reconnecting.
    const std::shared_ptr<RemoteDataChannel> first = controller->dataChannel();
    const std::shared_ptr<RemoteDataChannel> hostFirst = host->controlDataChannel();
    first->close();
    ASSERT_TRUE(pace.until(
        [&] {
            return controller->dataChannel() && controller->dataChannel() != first &&
                   controller->phase() == RemoteSessionPhase::active && host->phase() == RemoteSessionPhase::active &&
                   host->controlDataChannel() && host->controlDataChannel() != hostFirst &&
                   host->controlDataChannel()->isOpen();
        },
        over))
        << host->statusText() << " / " << controller->statusText() << " / " << controller->detailText().value_or("")
        << " / " << host->detailText().value_or("");
    const RemoteInputCommand again = RemotePointerInput(RemotePointerAction::move, NormalizedPoint(0.75, 0.5));
    runTask(controller->sendControlCommand(again));
    ASSERT_TRUE(pace.until([&] { return injector->injected.size() == 2; }, over));
    EXPECT_EQ(injector->injected.back(), again);

    // The super-administrator ends it; the point computer hears the hangup.
    StartedTask<void> ending(controller->endHostSessionByUser(RemoteSessionEndReason::userFinished));
    ASSERT_TRUE(pace.until([&] { return ending.done() && host->isOver(); }));
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::ended);
    EXPECT_EQ(host->endReason(), RemoteSessionEndReason::userFinished);
    EXPECT_EQ(injector->releases, 1);
}

}  // namespace
}  // namespace nurv::testing
