// Both sides' peer connection against recording WebRTC fakes on the fake
// clock: the offer and answer, candidates held back on either side, a
// duplicate answer, the controller's replacement channel, the recovery limit
// of 120 s with the controller's ICE restarts, the media checks and the
// teardown.

#include "core/errors/state_refusal_text.h"
#include "remote_support_fixture.h"

namespace nurv::testing {
namespace {

// A protocol fault as the detail line tells it: its English text goes to the
// session's log.
const std::string kProtocolFaultDetail =
    "Ошибка протокола удалённого сеанса: " + stateRefusalForPerson(RemoteProtocolError("x"), "x");

using namespace std::chrono_literals;

// The request id is derived from the sequence number, so sequence 1 gives "request-100001" and two
// signals with different numbers never share an id.
ReceivedRemoteSignal signalFrom(RemoteSignalSender sender, std::int64_t sequence, RemoteSignalKind kind, Json payload) {
    return ReceivedRemoteSignal{kTestSessionId, sequence, "request-" + std::to_string(100000 + sequence),
                                sender,         kind,     std::move(payload),
                                std::nullopt};
}

// The number goes into the candidate text, so a test can tell from the recorded texts both which
// candidates arrived and in what order.
Json candidatePayload(int i) {
    return Json{{"candidate", "candidate:" + std::to_string(i)}, {"sdp_mid", "0"}, {"sdp_mline_index", 0}};
}

// A session takes ops and factory when it is made. A test that plays a second scenario must
// therefore put fresh ones in place before it starts the next session, and a fresh hostChannel too
// if it uses activeHost(). Counts such as closes or iceRestarts then start again with the new
// fakes.
class RemotePeerConnectionTest : public ::testing::Test {
protected:
    // End procedures wait on the clock; they finish before the test does.
    void TearDown() override {
        // The test body's own session pointers are gone by now, but the clock and the fakes still
        // live. Each second is followed by a spin, because a step that wakes up may start the next
        // wait.
        for (int i = 0; i < 5; ++i) {
            clock.advance(1s);
            spinPending();
        }
    }

    // The session's end lies two hours ahead on the fake clock, far beyond what a test moves it,
    // so expiry does not mix with the limits under test.
    std::shared_ptr<RemoteHostSession> startedHost(RemoteIceServerProvider ice = fixedIceServers()) {
        auto host = std::make_shared<RemoteHostSession>(kTestSessionId, ops, clock.now() + 2h, clock, injector,
                                                        fixedCapture(capture, nonces), factory, std::move(ice));
        settle(host->startHostSession());
        return host;
    }
    std::shared_ptr<RemoteControllerSession> startedController(RemoteIceServerProvider ice = fixedIceServers()) {
        auto controller =
            std::make_shared<RemoteControllerSession>(kTestSessionId, ops, clock.now() + 2h, clock, ice, factory);
        settle(controller->startRemoteControllerSession());
        return controller;
    }
    // A start that fails runs the end procedure, whose steps wait on the
    // clock: it is moved on until the start is done.
    void settle(QCoro::Task<void> start) {
        // A start that is done after the first spin leaves the clock where it was, so no further
        // poll is brought on. The controller test relies on this when it counts one poll right
        // after the start. The loop gives up after five seconds, and the assertion then reports a
        // start that hangs.
        StartedTask<void> started(std::move(start));
        spinPending();
        for (int i = 0; i < 5 && !started.done(); ++i) {
            clock.advance(1s);
            spinPending();
        }
        ASSERT_TRUE(started.done());
        started.result();
    }

    // The next poll brings these signals.
    void deliver(std::vector<ReceivedRemoteSignal> polled) {
        // The answer is queued before the clock moves, since the poll that the 700 ms bring on
        // must already find it. The spin then runs the coroutines that handle the signals.
        ops->script.push_back(ScriptedSessionOperations::activePoll(std::move(polled)));
        clock.advance(700ms);
        spinPending();
    }
    // The counter is raised before use, so a fresh fixture begins with 1. Both deliver helpers
    // share it, which works because a session hears from one sender only.
    void deliverFromController(RemoteSignalKind kind, Json payload) {
        deliver({signalFrom(RemoteSignalSender::controller, ++sequence, kind, std::move(payload))});
    }
    void deliverFromDevice(RemoteSignalKind kind, Json payload) {
        deliver({signalFrom(RemoteSignalSender::device, ++sequence, kind, std::move(payload))});
    }

    // Signals keep the order in which they were sent, so comparing the result with a list checks
    // order as well as content.
    std::vector<RemoteSignal> sentOf(RemoteSignalKind kind) const {
        std::vector<RemoteSignal> sent;
        for (const RemoteSignal& signal : ops->sent) {
            if (signal.kind == kind) sent.push_back(signal);
        }
        return sent;
    }
    std::vector<std::string> sentCandidates() const {
        std::vector<std::string> texts;
        for (const RemoteSignal& signal : sentOf(RemoteSignalKind::ice))
            texts.push_back(signal.payload.at("candidate"));
        return texts;
    }

    // A host with the controller's offer answered, its channel open and the
    // connection up.
    std::shared_ptr<RemoteHostSession> activeHost() {
        // The host does not make the control channel itself: it is announced by the peer once the
        // offer is answered. The phase is checked here, so a broken setup shows at this line
        // before the checks of the test that called it.
        auto host = startedHost();
        deliverFromController(RemoteSignalKind::offer, Json{{"sdp", "v=0 controller"}});
        factory->peer->announce(hostChannel);
        factory->peer->report(RemotePeerConnectionState::connected);
        clock.advance(700ms);
        EXPECT_EQ(host->phase(), RemoteSessionPhase::active);
        return host;
    }
    // A controller with its answer applied, its channel open, the video in.
    std::shared_ptr<RemoteControllerSession> activeController() {
        // Unlike the host, the controller made its channel during the start, so the fake's first
        // channel is opened here and none is announced.
        auto controller = startedController();
        deliverFromDevice(RemoteSignalKind::answer, Json{{"sdp", "v=0 point"}});
        factory->peer->events.onTrack(videoTrack(stream));
        factory->peer->channels.front()->report(RemoteDataChannelState::open);
        factory->peer->report(RemotePeerConnectionState::connected);
        EXPECT_EQ(controller->phase(), RemoteSessionPhase::active);
        return controller;
    }

    // The track id matches the one video id of the member stream. The media checks compare the
    // two, so changing either alone turns the valid event into a refused one.
    static RemoteTrackEvent videoTrack(std::shared_ptr<RemoteMediaStream> withStream) {
        return RemoteTrackEvent{"video", "video-1", {std::move(withStream)}};
    }

    FakeClock clock;
    std::shared_ptr<ScriptedSessionOperations> ops = std::make_shared<ScriptedSessionOperations>();
    std::shared_ptr<RecordingInjector> injector = std::make_shared<RecordingInjector>();
    std::shared_ptr<RecordingPeerFactory> factory = std::make_shared<RecordingPeerFactory>();
    // The arguments are the stream's id, its number of audio tracks and the ids of its video
    // tracks, as the cases of the media test show.
    std::shared_ptr<RecordingMediaStream> captured =
        std::make_shared<RecordingMediaStream>("capture", 0, std::vector<std::string>{"screen"});
    // This copies the pointer above it, and members are initialised in the order of declaration,
    // so captured must stay declared before it.
    RemoteCapture capture{1, 0, 1280, 720, captured};
    std::shared_ptr<std::vector<std::string>> nonces = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<RecordingDataChannel> hostChannel = std::make_shared<RecordingDataChannel>();
    std::shared_ptr<RecordingMediaStream> stream =
        std::make_shared<RecordingMediaStream>("stream-1", 0, std::vector<std::string>{"video-1"});
    // The last number used, not the next one. Tests set it back to 0 when a new session should
    // hear its signals from 1 again.
    std::int64_t sequence = 0;
};

// The offer must be answered before a candidate goes out, because a WebRTC peer cannot add
// candidates until it has a remote description.
TEST_F(RemotePeerConnectionTest, TheHostAnswersTheOfferAndSendsItsCandidatesAfterTheAnswer) {
    auto host = startedHost();
    factory->peer->state = RemotePeerConnectionState::fresh;
    factory->peer->gather("candidate:early-1");
    factory->peer->gather("");  // an empty candidate is ignored
    factory->peer->gather("candidate:early-2");
    EXPECT_TRUE(sentOf(RemoteSignalKind::ice).empty());

    deliverFromController(RemoteSignalKind::offer, Json{{"sdp", "v=0 controller"}});
    // The fake records each description as its type, a colon and its text, so a description
    // applied under the wrong type would show here.
    EXPECT_EQ(factory->peer->remote, std::vector<std::string>{"offer:v=0 controller"});
    // The host sends a picture and receives nothing, so both receive flags are false. Both sides
    // are parsed first, so spacing does not matter.
    EXPECT_EQ(Json::parse(factory->peer->answerOptions.at(0)),
              Json::parse(R"({"mandatory":{"OfferToReceiveAudio":false,"OfferToReceiveVideo":false}})"));
    EXPECT_EQ(factory->peer->local, std::vector<std::string>{"answer:v=0 answer"});
    // Three signals: the answer and two held candidates. The empty candidate would have made a
    // fourth. The assertion stops the test here because the lines below index into the list.
    ASSERT_EQ(ops->sent.size(), 3u);
    EXPECT_EQ(ops->sent[0].kind, RemoteSignalKind::answer);
    EXPECT_EQ(ops->sent[0].payload, (Json{{"sdp", "v=0 answer"}}));
    EXPECT_EQ(sentCandidates(), (std::vector<std::string>{"candidate:early-1", "candidate:early-2"}));
    EXPECT_EQ(ops->sent[1].payload,
              Json::parse(R"({"candidate":"candidate:early-1","sdp_mid":"0","sdp_mline_index":0})"));
    EXPECT_EQ(host->phase(), RemoteSessionPhase::connecting);
    EXPECT_EQ(host->statusText(), "Установка прямого соединения…");

    factory->peer->gather("candidate:late");  // sent at once now
    spinPending();
    EXPECT_EQ(sentCandidates().back(), "candidate:late");
    // An answer from the controller is a protocol fault.
    deliverFromController(RemoteSignalKind::answer, Json{{"sdp", "v=0"}});
    // The person sees the general Russian text in place of the fault's own message.
    EXPECT_EQ(host->detailText(), kProtocolFaultDetail);
}

// Both sides hold candidates by the same rule; they differ only in the description that releases
// them: an offer for the host, an answer for the controller.
TEST_F(RemotePeerConnectionTest, CandidatesBeforeTheRemoteDescriptionAreHeldInOrderUpTo256) {
    for (const bool hostSide : {true, false}) {
        SCOPED_TRACE(hostSide ? "host" : "controller");
        // With 256 the queue is just full and the session goes on. The 257th candidate is a
        // protocol fault, and none of those held before it reaches the peer connection.
        for (const int count : {256, 257}) {
            ops = std::make_shared<ScriptedSessionOperations>();
            factory = std::make_shared<RecordingPeerFactory>();
            sequence = 0;
            const RemoteSignalSender sender = hostSide ? RemoteSignalSender::controller : RemoteSignalSender::device;
            // The common base is enough here, since the phase, the detail text and isOver are read
            // the same way from both sides.
            std::shared_ptr<RemoteSessionNotifier> session;
            if (hostSide) {
                session = startedHost();
            } else {
                session = startedController();
            }
            std::vector<ReceivedRemoteSignal> held;
            for (int i = 1; i <= count; ++i)
                held.push_back(signalFrom(sender, ++sequence, RemoteSignalKind::ice, candidatePayload(i)));
            // All candidates come in one poll, so the limit counts signals and not polls.
            deliver(held);
            EXPECT_TRUE(factory->peer->added.empty());
            if (count == 257) {
                EXPECT_EQ(session->phase(), RemoteSessionPhase::failed);
                EXPECT_EQ(session->detailText(), kProtocolFaultDetail);
                continue;
            }
            EXPECT_FALSE(session->isOver());
            const RemoteSignalKind description = hostSide ? RemoteSignalKind::offer : RemoteSignalKind::answer;
            // The description and one more candidate share a poll. The held ones must go in first,
            // so candidate 999 lands behind them: 256 + 1 = 257 added, with index 255 holding the
            // last of the queue.
            deliver({signalFrom(sender, ++sequence, description, Json{{"sdp", "v=0"}}),
                     signalFrom(sender, ++sequence, RemoteSignalKind::ice, candidatePayload(999))});
            ASSERT_EQ(factory->peer->added.size(), 257u);
            EXPECT_EQ(factory->peer->added.front(), "candidate:1");
            EXPECT_EQ(factory->peer->added[255], "candidate:256");
            EXPECT_EQ(factory->peer->added.back(), "candidate:999");
            EXPECT_FALSE(session->isOver());
        }
    }
}

// The same limit for the other direction: candidates this side gathered and may not send yet. The
// fault lies on this computer, so the detail is a text of its own and not the protocol fault.
TEST_F(RemotePeerConnectionTest, MoreThan256LocalCandidatesBeforeTheAnswerFailTheSession) {
    auto host = startedHost();
    for (int i = 1; i <= 256; ++i) factory->peer->gather("candidate:" + std::to_string(i));
    spinPending();
    EXPECT_FALSE(host->isOver());
    factory->peer->gather("candidate:257");
    spinPending();
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(host->detailText(), "Слишком много локальных ICE-кандидатов");
    // A failed session drops its held candidates; they are not sent on the way out.
    EXPECT_TRUE(sentOf(RemoteSignalKind::ice).empty());
}

// The channel belongs to the start because WebRTC describes data channels in an offer only if one
// exists when the offer is made.
TEST_F(RemotePeerConnectionTest, TheControllerOffersOverItsControlChannelAndWaitsForThePeer) {
    auto controller = startedController();
    ASSERT_EQ(factory->peer->channelOptions.size(), 1u);
    const DataChannelOptions& options = factory->peer->channelOptions.front();
    EXPECT_EQ(options.label, "karisto-control-v1");
    EXPECT_EQ(options.protocol, "karisto-control-v1");
    // Ordered delivery with neither a retransmit limit nor a lifetime makes the channel fully
    // reliable. Setting either option would let WebRTC drop control messages.
    EXPECT_TRUE(options.ordered);
    EXPECT_FALSE(options.negotiated);
    EXPECT_FALSE(options.maxRetransmits.has_value());
    EXPECT_FALSE(options.maxPacketLifeTime.has_value());
    // The mirror of the host's options: the controller wants the picture and no audio.
    EXPECT_EQ(Json::parse(factory->peer->offerOptions.at(0)),
              Json::parse(R"({"mandatory":{"OfferToReceiveAudio":false,"OfferToReceiveVideo":true}})"));
    ASSERT_EQ(sentOf(RemoteSignalKind::offer).size(), 1u);
    EXPECT_EQ(sentOf(RemoteSignalKind::offer)[0].payload, (Json{{"sdp", "v=0 offer"}}));
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::waitingForPeer);
    EXPECT_EQ(controller->statusText(), "Ожидание видеопотока от точки…");
    EXPECT_EQ(controller->renderer(), factory->renderer);
    // The first poll goes out during the start itself, before the clock has moved.
    EXPECT_EQ(ops->polls.size(), 1u);
    // A session starts once. The second call is refused with StateError, and the running session
    // stays usable for the check that follows.
    EXPECT_THROW(runTask(controller->startRemoteControllerSession()), StateError);
    // An offer from the point computer is a protocol fault.
    deliverFromDevice(RemoteSignalKind::offer, Json{{"sdp", "v=0"}});
    EXPECT_EQ(controller->detailText(), kProtocolFaultDetail);
}

// An answer is accepted only while an offer is open. The first answer closes the starting offer,
// so a repeat is a fault until a recovery opens another.
TEST_F(RemotePeerConnectionTest, ASecondAnswerIsTakenOnlyForAnOutstandingRecoveryOffer) {
    auto controller = startedController();
    deliverFromDevice(RemoteSignalKind::answer, Json{{"sdp", "v=0 first"}});
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::connecting);
    deliverFromDevice(RemoteSignalKind::answer, Json{{"sdp", "v=0 again"}});
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(controller->detailText(), kProtocolFaultDetail);
    // The refused answer never reached the peer connection, which still has the first one alone.
    EXPECT_EQ(factory->peer->remote, std::vector<std::string>{"answer:v=0 first"});

    // The sequence counter runs on here, so the new session's first signal carries number 3. A
    // session need not begin at 1.
    ops = std::make_shared<ScriptedSessionOperations>();
    factory = std::make_shared<RecordingPeerFactory>();
    auto recovering = activeController();
    factory->peer->report(RemotePeerConnectionState::disconnected);
    // The restart comes 1200 ms after the loss. It sends a new offer, and that is what makes the
    // next answer welcome.
    clock.advance(1200ms);
    spinPending();
    EXPECT_TRUE(recovering->awaitingAnswer());
    deliverFromDevice(RemoteSignalKind::answer, Json{{"sdp", "v=0 restarted"}});
    EXPECT_FALSE(recovering->isOver());
    EXPECT_FALSE(recovering->awaitingAnswer());
    EXPECT_EQ(factory->peer->remote.back(), "answer:v=0 restarted");
}

// The host accepts a channel in two cases: the first one, and one replacement after each new
// offer.
TEST_F(RemotePeerConnectionTest, TheHostTakesTheControllersReplacementChannelBeforeTheOldOneCloses) {
    auto host = activeHost();
    ASSERT_EQ(host->controlDataChannel(), hostChannel);
    // Without a new offer, a second channel is refused.
    {
        auto otherOps = ops;
        // Nothing has announced a replacement, so this channel is closed at once and the session
        // fails.
        auto unexpected = std::make_shared<RecordingDataChannel>();
        factory->peer->announce(unexpected);
        spinPending();
        EXPECT_EQ(host->detailText(), "Получен недопустимый канал управления");
        EXPECT_EQ(unexpected->closes, 1);
    }
    // The refused channel has ended the first session, so the replacement is tried on a new one,
    // with a new hostChannel whose close count begins at zero.
    ops = std::make_shared<ScriptedSessionOperations>();
    factory = std::make_shared<RecordingPeerFactory>();
    hostChannel = std::make_shared<RecordingDataChannel>();
    sequence = 0;
    host = activeHost();
    // The controller's recovery offer, then its new channel: the old one
    // has not reported closed yet.
    deliverFromController(RemoteSignalKind::offer, Json{{"sdp", "v=0 restart"}});
    // The offer alone sets this mark, and the channel that follows uses it up. Without the mark
    // the replacement would be refused like the channel above.
    EXPECT_TRUE(host->replacementExpected());
    EXPECT_EQ(sentOf(RemoteSignalKind::answer).size(), 2u);
    auto replacement = std::make_shared<RecordingDataChannel>();
    factory->peer->announce(replacement);
    // No spin stands between the announcement and this check: the change of channel happens within
    // the event itself.
    EXPECT_EQ(host->controlDataChannel(), replacement);
    // The old channel is detached as well as closed, so its late closed event cannot reach the
    // session and be taken for the loss of the new channel.
    EXPECT_TRUE(hostChannel->detached);
    EXPECT_EQ(hostChannel->closes, 1);
    EXPECT_FALSE(host->replacementExpected());
    // The new channel has the message handler attached; without it control messages would arrive
    // and be lost.
    ASSERT_TRUE(replacement->events.onMessage);
    clock.advance(700ms);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::active);

    // A channel under another label is refused.
    deliverFromController(RemoteSignalKind::offer, Json{{"sdp", "v=0 again"}});
    // The offer allows a replacement here, yet the label is still checked, so the channel fails on
    // its label alone.
    factory->peer->announce(std::make_shared<RecordingDataChannel>("other"));
    spinPending();
    EXPECT_EQ(host->detailText(), "Получен недопустимый канал управления");
}

// Here the connection stays up and only the channel is lost, which is a different road into
// recovery from a disconnected peer.
TEST_F(RemotePeerConnectionTest, AClosedControllerChannelIsOpenedAgainWithAnIceRestartOffer) {
    auto controller = activeController();
    const std::shared_ptr<RecordingDataChannel> first = factory->peer->channels.front();
    // No time passes before the checks: a closed channel is replaced at once, while a lost
    // connection waits 1200 ms for its first restart.
    first->report(RemoteDataChannelState::closed);
    spinPending();
    ASSERT_EQ(factory->peer->channels.size(), 2u);
    EXPECT_EQ(controller->dataChannel(), factory->peer->channels.back());
    EXPECT_EQ(factory->peer->iceRestarts, 1);
    EXPECT_EQ(Json::parse(factory->peer->offerOptions.back()).at("iceRestart"), true);
    // The starting offer and the recovery offer.
    EXPECT_EQ(sentOf(RemoteSignalKind::offer).size(), 2u);
    EXPECT_TRUE(controller->awaitingAnswer());
    EXPECT_EQ(controller->statusText(), "Связь прервалась — восстанавливаем соединение…");
    // The connection is up, so the restart timer makes no further attempt.
    clock.advance(1200ms);
    EXPECT_EQ(factory->peer->iceRestarts, 1);
    deliverFromDevice(RemoteSignalKind::answer, Json{{"sdp", "v=0 restarted"}});
    // Recovery is over when the restart is answered and the new channel is open. The connection
    // never went down, so no connected report is needed.
    factory->peer->channels.back()->report(RemoteDataChannelState::open);
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::active);
    EXPECT_FALSE(controller->recoveryRunning());
}

// One run leaves the connection lost, the other brings it back halfway, to show that the return
// stops the limit and does not merely delay it.
TEST_F(RemotePeerConnectionTest, ALostConnectionFailsAfter120SecondsUnlessItReturns) {
    for (const bool returns : {false, true}) {
        SCOPED_TRACE(returns ? "returns" : "stays lost");
        ops = std::make_shared<ScriptedSessionOperations>();
        factory = std::make_shared<RecordingPeerFactory>();
        hostChannel = std::make_shared<RecordingDataChannel>();
        sequence = 0;
        auto host = activeHost();
        factory->peer->report(RemotePeerConnectionState::disconnected);
        EXPECT_EQ(host->statusText(), "Связь прервалась — ожидаем восстановление…");
        // Time from the loss: 60 s here, then 59 more make 119 and the session still lives, and
        // the last second reaches 120.
        clock.advance(60s);
        if (returns) {
            // The return at 60 s must cancel the running limit; otherwise this session would fail
            // at 120 s while connected.
            factory->peer->report(RemotePeerConnectionState::connected);
            EXPECT_EQ(host->phase(), RemoteSessionPhase::active);
        }
        clock.advance(59s);
        EXPECT_FALSE(host->isOver());
        clock.advance(1s);
        spinPending();
        if (returns) {
            EXPECT_EQ(host->phase(), RemoteSessionPhase::active);
            continue;
        }
        EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
        EXPECT_EQ(host->detailText(), "Не удалось восстановить WebRTC-соединение");
        // The hangup goes out in the end procedure, which waits on the clock, so one more second
        // is needed before it can be read.
        clock.advance(1s);
        EXPECT_EQ(sentOf(RemoteSignalKind::hangup).back().payload.at("reason"), "connection_failed");
    }
}

// With no interface a connection can use, neither side gathers a candidate
// and the connection never forms: the session ends after the recovery
// limit with its own text, and the log says why; a connection that forms
// in time is left alone.
TEST_F(RemotePeerConnectionTest, AConnectionThatNeverFormsEndsAfterTheLimitWithItsOwnText) {
    for (const bool hostSide : {true, false}) {
        for (const bool forms : {false, true}) {
            SCOPED_TRACE(std::string(hostSide ? "host" : "controller") + (forms ? ", forms" : ", never forms"));
            ops = std::make_shared<ScriptedSessionOperations>();
            factory = std::make_shared<RecordingPeerFactory>();
            sequence = 0;
            std::vector<std::string> log;
            std::shared_ptr<RemoteSessionNotifier> session;
            if (hostSide) {
                auto host = startedHost();
                // The log is attached after the start, so it lacks the first steps. The lines
                // looked for below all come later.
                host->setSessionLog([&log](const std::string& line) { log.push_back(line); });
                // The fake reports connecting from before the description arrives, so the
                // connection counts as formed only through the report further down.
                factory->peer->state = RemotePeerConnectionState::connecting;
                deliverFromController(RemoteSignalKind::offer, Json{{"sdp", "v=0 controller"}});
                session = host;
            } else {
                auto controller = startedController();
                controller->setSessionLog([&log](const std::string& line) { log.push_back(line); });
                factory->peer->state = RemotePeerConnectionState::connecting;
                deliverFromDevice(RemoteSignalKind::answer, Json{{"sdp", "v=0 point"}});
                session = controller;
            }
            // No candidate was gathered before this, which gives the count of 0 and the log line
            // about the missing network interface.
            factory->peer->gatheringComplete();
            EXPECT_EQ(session->statusText(), "Установка прямого соединения…");
            // The limit runs from the description that began the connecting phase: 60 + 59 = 119 s
            // leave the session alone, and one more second ends it.
            clock.advance(60s);
            if (forms) factory->peer->report(RemotePeerConnectionState::connected);
            clock.advance(59s);
            spinPending();
            EXPECT_FALSE(session->isOver());
            clock.advance(1s);
            spinPending();
            // No channel has opened in this case, yet the session lives on: this limit is about
            // the connection and not the channel.
            if (forms) {
                EXPECT_FALSE(session->isOver());
                continue;
            }
            EXPECT_EQ(session->phase(), RemoteSessionPhase::failed);
            EXPECT_EQ(session->detailText(), "Не удалось установить прямое соединение");
            // Looks for a whole line, the session's prefix included, so a step that is only part
            // of a longer line does not count.
            const auto logged = [&log](const std::string& step) {
                return std::find(log.begin(), log.end(), "remote session " + kTestSessionId + ": " + step) != log.end();
            };
            EXPECT_TRUE(logged("candidate gathering complete: 0 local"));
            EXPECT_TRUE(logged("no local candidate: no network interface a connection can use"));
            EXPECT_TRUE(logged("no connection within 120 s: 0 local and 0 remote candidates"));
            clock.advance(1s);
            spinPending();
            EXPECT_EQ(sentOf(RemoteSignalKind::hangup).back().payload.at("reason"), "connection_failed");
        }
    }
}

// The road of a session in the log, a line a step, without a description,
// an address or a credential: what was sent, the first candidate, the
// gathering's count, each connection state, the phases, and at the end the
// frames this side's video carried.
TEST_F(RemotePeerConnectionTest, EachSideLogsItsRoad) {
    for (const bool hostSide : {true, false}) {
        SCOPED_TRACE(hostSide ? "host" : "controller");
        ops = std::make_shared<ScriptedSessionOperations>();
        factory = std::make_shared<RecordingPeerFactory>();
        hostChannel = std::make_shared<RecordingDataChannel>();
        sequence = 0;
        std::vector<std::string> log;
        std::shared_ptr<RemoteSessionNotifier> session;
        // A full candidate line with an address in it. The log may show its type, host, and
        // nothing else of it.
        const std::string candidate = "candidate:1 1 udp 2122260223 192.168.1.7 50312 typ host generation 0";
        if (hostSide) {
            // The session is built here and not by startedHost(), because the log must be attached
            // before the start to catch "phase preparing". The controller is built by hand for the
            // same reason.
            auto host = std::make_shared<RemoteHostSession>(kTestSessionId, ops, clock.now() + 2h, clock, injector,
                                                            fixedCapture(capture, nonces), factory, fixedIceServers());
            host->setSessionLog([&log](const std::string& line) { log.push_back(line); });
            settle(host->startHostSession());
            factory->peer->state = RemotePeerConnectionState::connecting;
            // Gathered before the offer, so the log names the first candidate ahead of the answer,
            // although the candidate itself is sent after the answer.
            factory->peer->gather(candidate);
            deliverFromController(RemoteSignalKind::offer, Json{{"sdp", "v=0 controller"}});
            factory->peer->gatheringComplete();
            factory->peer->announce(hostChannel);
            factory->peer->report(RemotePeerConnectionState::connected);
            session = host;
        } else {
            auto controller = std::make_shared<RemoteControllerSession>(kTestSessionId, ops, clock.now() + 2h, clock,
                                                                        fixedIceServers(), factory);
            controller->setSessionLog([&log](const std::string& line) { log.push_back(line); });
            settle(controller->startRemoteControllerSession());
            factory->peer->state = RemotePeerConnectionState::connecting;
            factory->peer->gather(candidate);
            deliverFromDevice(RemoteSignalKind::answer, Json{{"sdp", "v=0 point"}});
            factory->peer->gatheringComplete();
            factory->peer->events.onTrack(videoTrack(stream));
            factory->peer->channels.front()->report(RemoteDataChannelState::open);
            factory->peer->report(RemotePeerConnectionState::connected);
            session = controller;
        }
        ASSERT_EQ(session->phase(), RemoteSessionPhase::active);
        // The counts are set before the end, since the closing line reads them while the session
        // is being torn down. They differ, so a side reading the other's counter would be noticed.
        captured->taken = 412;
        factory->renderer->received = 397;
        // The ending is started and not waited for, because its steps need the clock to move, and
        // it is moved on the next line.
        StartedTask<void> ending(session->endHostSessionByUser(RemoteSessionEndReason::userFinished));
        clock.advance(1s);
        ASSERT_TRUE(spinUntil([&] { return ending.done(); }));
        std::vector<std::string> steps;
        const std::string prefix = "remote session " + kTestSessionId + ": ";
        for (const std::string& line : log) {
            // A search from position 0 that must return 0 means the line begins with the prefix.
            // The assertion stops the test before the prefix is cut off below.
            ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
            EXPECT_EQ(line.find("v=0"), std::string::npos) << line;
            EXPECT_EQ(line.find("192.168"), std::string::npos) << line;
            steps.push_back(line.substr(prefix.size()));
        }
        // The lists are compared whole, so a log line added to either side must be added here in
        // its place. The host waits first and then answers; the controller sends its offer first
        // and then waits.
        const std::vector<std::string> expected =
            hostSide ? std::vector<std::string>{"phase preparing",
                                                "phase waitingForPeer",
                                                "first local candidate (host)",
                                                "answer sent",
                                                "phase connecting",
                                                "candidate gathering complete: 1 local",
                                                "connection state connected",
                                                "phase active",
                                                "phase ending",
                                                "frames sent: 412",
                                                "phase ended"}
                     : std::vector<std::string>{"phase preparing",
                                                "offer sent",
                                                "phase waitingForPeer",
                                                "first local candidate (host)",
                                                "phase connecting",
                                                "candidate gathering complete: 1 local",
                                                "connection state connected",
                                                "phase active",
                                                "phase ending",
                                                "frames received: 397",
                                                "phase ended"};
        EXPECT_EQ(steps, expected);
    }
}

// A phase set again as it is notifies nobody: the banner and the status
// are not drawn again for nothing.
TEST_F(RemotePeerConnectionTest, AnUnchangedPhaseNotifiesNobody) {
    auto host = activeHost();
    int notified = 0;
    host->addListener([&notified] { ++notified; });
    // All three values are the current ones, so the call leaves before telling the listeners. The
    // next call changes the phase and its text together and still notifies once.
    host->setRemoteSessionPhase(host->phase(), host->statusText(), host->detailText());
    EXPECT_EQ(notified, 0);
    host->setRemoteSessionPhase(RemoteSessionPhase::connecting, "Связь прервалась — ожидаем восстановление…");
    EXPECT_EQ(notified, 1);
}

// Restarts are the controller's part; the host only waits for them, as its own status text says.
TEST_F(RemotePeerConnectionTest, TheControllerRestartsIceUntilTheLimit) {
    auto controller = activeController();
    factory->peer->report(RemotePeerConnectionState::disconnected);
    EXPECT_EQ(controller->statusText(), "Связь прервалась — восстанавливаем соединение…");
    // The first attempt is due at 1200 ms: nothing at 1100, one restart 100 ms later. A short
    // break that heals in between costs no new offer.
    clock.advance(1100ms);
    EXPECT_EQ(factory->peer->iceRestarts, 0);
    clock.advance(100ms);
    spinPending();
    EXPECT_EQ(factory->peer->iceRestarts, 1);
    EXPECT_EQ(sentOf(RemoteSignalKind::offer).size(), 2u);
    // One recovery offer at a time: no attempt while it awaits its answer.
    clock.advance(5s);
    EXPECT_EQ(factory->peer->iceRestarts, 1);
    // The answer closes the recovery offer, but the connection is still down, so the next attempt
    // is allowed and comes within five seconds.
    deliverFromDevice(RemoteSignalKind::answer, Json{{"sdp", "v=0 restarted"}});
    clock.advance(5s);
    spinPending();
    EXPECT_EQ(factory->peer->iceRestarts, 2);
    EXPECT_FALSE(controller->isOver());
    // Since the loss 1.2 + 5 + 0.7 + 5 = 11.9 s have passed, so 120 more go beyond the limit.
    // Restarts that are answered do not count as recovery; the connection itself has to return.
    clock.advance(120s);
    spinPending();
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(controller->detailText(), "Не удалось восстановить WebRTC-соединение");
}

// The list comes from a fixed provider and not through the fetch, which would cut it to two, so
// three servers reach the strict check.
TEST_F(RemotePeerConnectionTest, ABadIceAnswerEndsEitherStartAsConnectionFailed) {
    const RemoteIceServerProvider three = fixedIceServers(
        Json::array({Json{{"urls", "stun:a.test"}}, Json{{"urls", "stun:b.test"}}, Json{{"urls", "stun:c.test"}}}));
    auto host = startedHost(three);
    clock.advance(1s);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(host->detailText(), "Не удалось безопасно запустить трансляцию окна приложения");
    // The configuration is checked before a peer connection is made, so there is none to tear
    // down.
    EXPECT_TRUE(factory->created.empty());
    EXPECT_EQ(ops->ends.back().reason, "connection_failed");

    ops = std::make_shared<ScriptedSessionOperations>();
    RemoteIceServerProvider refused = []() -> QCoro::Task<Json> {
        // The outer lambda is no coroutine: it calls the inner one and hands on its task. The
        // inner lambda captures nothing, so it does no harm that the lambda object is gone while
        // its task is still held.
        return []() -> QCoro::Task<Json> {
            throw FormatError("Remote support ICE config is missing");
            // Never reached, but its co_return makes the lambda a coroutine. Without it the error
            // would be thrown by the call itself and not come out of the awaited task.
            co_return Json();
        }();
    };
    auto controller = startedController(refused);
    clock.advance(1s);
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::failed);
    // The person reads a different text on each side, while the server gets the same reason from
    // both.
    EXPECT_EQ(controller->detailText(), "Не удалось подготовить защищённое подключение");
    EXPECT_EQ(ops->ends.back().reason, "connection_failed");
}

TEST_F(RemotePeerConnectionTest, TheControllerAcceptsOnlyOneVideoStream) {
    struct Case {
        std::string name;
        RemoteTrackEvent event;
        std::optional<std::string> failure;
    };
    // Each of these streams breaks one rule: an audio track beside the video, a video id other
    // than the event's track, or a second video track.
    auto withAudio = std::make_shared<RecordingMediaStream>("stream-1", 1, std::vector<std::string>{"video-1"});
    auto otherTrack = std::make_shared<RecordingMediaStream>("stream-1", 0, std::vector<std::string>{"video-2"});
    auto twoVideos =
        std::make_shared<RecordingMediaStream>("stream-1", 0, std::vector<std::string>{"video-1", "video-2"});
    const std::string invalid = "Удалённая сторона прислала недопустимый медиапоток";
    const std::vector<Case> cases = {
        {"one video stream", videoTrack(stream), std::nullopt},
        {"audio track", RemoteTrackEvent{"audio", "video-1", {stream}}, invalid},
        {"no stream", RemoteTrackEvent{"video", "video-1", {}}, invalid},
        {"two streams", RemoteTrackEvent{"video", "video-1", {stream, stream}}, invalid},
        {"stream with audio", videoTrack(withAudio), invalid},
        {"another track's stream", videoTrack(otherTrack), invalid},
        {"two video tracks", videoTrack(twoVideos), invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops = std::make_shared<ScriptedSessionOperations>();
        factory = std::make_shared<RecordingPeerFactory>();
        auto controller = startedController();
        factory->peer->events.onTrack(c.event);
        spinPending();
        // A failure needs a fresh session for the next row, so the checks of the accepted stream
        // run only for the row without an error text.
        if (c.failure) {
            EXPECT_EQ(controller->detailText(), c.failure);
            continue;
        }
        EXPECT_FALSE(controller->isOver());
        ASSERT_EQ(factory->renderer->sources.size(), 1u);
        EXPECT_EQ(factory->renderer->sources.front(), stream);
        // A second stream under another id.
        auto second = std::make_shared<RecordingMediaStream>("stream-2", 0, std::vector<std::string>{"video-1"});
        factory->peer->events.onTrack(videoTrack(second));
        spinPending();
        EXPECT_EQ(controller->detailText(), "Получено несколько удалённых видеопотоков");
    }
}

// Each event hits a session that has only started, with no description exchanged, so these rules
// hold from the moment the peer connection exists.
TEST_F(RemotePeerConnectionTest, UnwantedChannelsMediaAndAClosedConnectionFailTheSession) {
    struct Case {
        std::string name;
        bool hostSide;
        std::function<void(RecordingPeerConnection&)> event;
        std::string detail;
    };
    // The events take the peer as an argument because the factory, and the peer with it, is new
    // for each row. Only the first lambda needs the fixture, for its stream.
    const std::vector<Case> cases = {
        {"media to the point computer", true,
         [this](RecordingPeerConnection& peer) { peer.events.onTrack(videoTrack(stream)); },
         "Суперадмин попытался передать медиапоток на точку"},
        {"a channel from the point computer", false,
         [](RecordingPeerConnection& peer) { peer.announce(std::make_shared<RecordingDataChannel>()); },
         "Удалённая сторона создала лишний канал управления"},
        {"data on the one-way channel", false,
         [](RecordingPeerConnection& peer) {
             // The channel carries messages from the controller to the host only, so even an empty
             // object coming back ends the session.
             peer.channels.front()->events.onMessage({false, "{}"});
         },
         "Точка отправила данные в односторонний канал управления"},
        {"host connection closed", true,
         [](RecordingPeerConnection& peer) { peer.report(RemotePeerConnectionState::closed); },
         "WebRTC-соединение закрыто"},
        {"controller connection closed", false,
         [](RecordingPeerConnection& peer) { peer.report(RemotePeerConnectionState::closed); },
         "WebRTC-соединение закрыто"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops = std::make_shared<ScriptedSessionOperations>();
        factory = std::make_shared<RecordingPeerFactory>();
        std::shared_ptr<RemoteSessionNotifier> session;
        if (c.hostSide) {
            session = startedHost();
        } else {
            session = startedController();
        }
        c.event(*factory->peer);
        spinPending();
        EXPECT_EQ(session->phase(), RemoteSessionPhase::failed);
        EXPECT_EQ(session->detailText(), c.detail);
    }
    // The controller's channel must carry the control label.
    ops = std::make_shared<ScriptedSessionOperations>();
    factory = std::make_shared<RecordingPeerFactory>();
    // The label must be set before the start, since the controller makes its channel during it and
    // checks the label it got back.
    factory->peer->channelLabel = "other";
    auto controller = startedController();
    spinPending();
    EXPECT_EQ(controller->detailText(), "Создан неверный канал управления");
}

// Counts of exactly 1 show that each object is released, and that no second path through the end
// releases it again.
TEST_F(RemotePeerConnectionTest, TheEndTearsDownEveryWebRtcObjectOfBothSides) {
    auto host = activeHost();
    // The host is ended while active, so it holds all it can hold: the peer, the channel, the
    // capture and the injector.
    runTask(host->endHostSessionByUser(RemoteSessionEndReason::consentRevoked));
    EXPECT_EQ(factory->peer->detaches, 1);
    EXPECT_EQ(factory->peer->closes, 1);
    EXPECT_TRUE(hostChannel->detached);
    EXPECT_EQ(hostChannel->closes, 1);
    EXPECT_EQ(captured->stops, 1);
    // The injector lets go of its input, so a key or button held by the controller does not stay
    // pressed after the session.
    EXPECT_EQ(injector->releases, 1);
    EXPECT_EQ(host->peerConnection(), nullptr);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::ended);
    // Events after the end change nothing.
    factory->peer->report(RemotePeerConnectionState::closed);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::ended);

    ops = std::make_shared<ScriptedSessionOperations>();
    factory = std::make_shared<RecordingPeerFactory>();
    auto controller = activeController();
    StartedTask<void> ending(controller->endHostSessionByUser(RemoteSessionEndReason::userFinished));
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return ending.done(); }));
    EXPECT_EQ(factory->peer->closes, 1);
    EXPECT_EQ(factory->peer->channels.front()->closes, 1);
    // The last source given to the renderer is null: the stream is taken off it, and the renderer
    // is disposed of once.
    EXPECT_EQ(factory->renderer->sources.back(), nullptr);
    EXPECT_EQ(factory->renderer->disposals, 1);
    // The ended session, still held as its screen holds it, lets go of its
    // renderer (and the last frame in it): the factory's is the one hold.
    EXPECT_EQ(controller->renderer(), nullptr);
    EXPECT_EQ(factory->renderer.use_count(), 1);
}

}  // namespace
}  // namespace nurv::testing
