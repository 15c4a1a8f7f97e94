// The session lifecycle on the fake clock: the start of the point
// computer's session, the 30-minute cap on its expiry, the signal poll's
// pace and back-off, the 20 s server-check watchdog, the end triggers with
// their phases, texts and reasons (the first one wins), and the order of
// audit and injection of a control message.

#include "core/errors/state_refusal_text.h"
#include "support/controller/remote_controller_handle.h"

#include "remote_support_fixture.h"

#include <algorithm>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

class RemoteSessionLifecycleTest : public ::testing::Test {
protected:
    std::shared_ptr<RemoteHostSession> makeHost(Instant serverExpiry) {
        return std::make_shared<RemoteHostSession>(kTestSessionId, ops, serverExpiry, clock, injector,
                                                   fixedCapture(capture, nonces), factory, fixedIceServers());
    }

    std::shared_ptr<RemoteHostSession> startedHost(Duration serverExpiryIn = std::chrono::hours(2)) {
        auto host = makeHost(clock.now() + serverExpiryIn);
        runTask(host->startHostSession());
        return host;
    }

    // Makes the host fully up: an open control channel and a successful poll.
    void bringUp(RemoteHostSession& host) {
        host.setControlDataChannel(channel);
        clock.advance(700ms);
        ASSERT_EQ(host.phase(), RemoteSessionPhase::active);
    }

    std::vector<std::string> hangupReasons() const {
        std::vector<std::string> reasons;
        for (const RemoteSignal& signal : ops->sent) {
            if (signal.kind == RemoteSignalKind::hangup) reasons.push_back(signal.payload.at("reason"));
        }
        return reasons;
    }
    std::vector<std::string> endReasons() const {
        std::vector<std::string> reasons;
        for (const auto& end : ops->ends) reasons.push_back(end.reason);
        return reasons;
    }

    FakeClock clock;
    std::shared_ptr<ScriptedSessionOperations> ops = std::make_shared<ScriptedSessionOperations>();
    std::shared_ptr<RecordingInjector> injector = std::make_shared<RecordingInjector>();
    std::shared_ptr<RecordingPeerFactory> factory = std::make_shared<RecordingPeerFactory>();
    std::shared_ptr<RecordingDataChannel> channel = std::make_shared<RecordingDataChannel>();
    RemoteCapture capture{1, 0, 1280, 720, nullptr};
    std::shared_ptr<std::vector<std::string>> nonces = std::make_shared<std::vector<std::string>>();
};

TEST_F(RemoteSessionLifecycleTest, StartSharesTheWindowAndWaitsForThePeer) {
    auto host = makeHost(clock.now() + 2h);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::awaitingConsent);
    EXPECT_EQ(host->statusText(), "Ожидание подтверждения сотрудника");
    runTask(host->startHostSession());
    EXPECT_EQ(host->phase(), RemoteSessionPhase::waitingForPeer);
    EXPECT_EQ(host->statusText(), "Ожидание подключения суперадмина…");
    ASSERT_EQ(nonces->size(), 1u);
    EXPECT_EQ(nonces->front().size(), 24u);
    ASSERT_EQ(factory->created.size(), 1u);
    EXPECT_EQ(Json::parse(factory->created.front()).at("iceServers"),
              Json::parse(R"([{"urls":["stun:stun.test:3478"]}])"));
    EXPECT_EQ(factory->peer->videoTracks, 1);
    EXPECT_EQ(ops->polls.size(), 1u);
    EXPECT_THROW(runTask(host->startHostSession()), StateError);
}

TEST_F(RemoteSessionLifecycleTest, ACaptureWithAudioFailsTheStart) {
    capture.audioTracks = 1;
    auto host = startedHost();
    spinPending();
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(host->statusText(), "Удалённый сеанс остановлен");
    EXPECT_EQ(host->detailText(), "Не удалось безопасно запустить трансляцию окна приложения");
    EXPECT_EQ(endReasons(), std::vector<std::string>{"connection_failed"});
}

TEST_F(RemoteSessionLifecycleTest, AnExpiryTwoHoursAheadEndsAfterThirtyMinutes) {
    auto host = startedHost(2h);
    EXPECT_EQ(host->expiresAt(), clock.now() + 30min);
    clock.advance(30min - 1s);
    EXPECT_FALSE(host->isOver());
    clock.advance(1s);
    spinPending();
    EXPECT_EQ(host->phase(), RemoteSessionPhase::expired);
    EXPECT_EQ(host->statusText(), "Срок удалённого сеанса истёк");
    EXPECT_EQ(hangupReasons(), std::vector<std::string>{"user_finished"});
    EXPECT_EQ(endReasons(), std::vector<std::string>{"user_finished"});
    EXPECT_EQ(ops->sent.back().requestId, ops->ends.back().requestId);
}

TEST_F(RemoteSessionLifecycleTest, AnExpiryAlreadyPastEndsAtOnce) {
    auto host = startedHost(-1s);
    spinPending();
    EXPECT_EQ(host->phase(), RemoteSessionPhase::expired);
    EXPECT_TRUE(ops->polls.empty());
}

TEST_F(RemoteSessionLifecycleTest, PollsBackOffAfterFailuresAndReturnToTheNormalPace) {
    for (int i = 0; i < 4; ++i) ops->script.push_back(std::make_exception_ptr(std::runtime_error("connection reset")));
    auto host = startedHost();
    ASSERT_EQ(ops->polls.size(), 1u);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::connecting);
    EXPECT_EQ(host->statusText(), "Связь с сервером прервалась — повторяем проверку доступа…");
    const std::vector<std::pair<Duration, std::size_t>> steps = {{1399ms, 1},
                                                                 {1ms, 2},
                                                                 {2799ms, 2},
                                                                 {1ms, 3},
                                                                 {5599ms, 3},
                                                                 {1ms, 4},
                                                                 {5599ms, 4},
                                                                 {1ms, 5},
                                                                 // The fifth poll succeeds: back to 0.7 s.
                                                                 {699ms, 5},
                                                                 {1ms, 6},
                                                                 {700ms, 7}};
    for (const auto& [by, polls] : steps) {
        clock.advance(by);
        EXPECT_EQ(ops->polls.size(), polls);
    }
    EXPECT_EQ(host->consecutivePollFailures(), 0);
    EXPECT_FALSE(host->isOver());
}

TEST_F(RemoteSessionLifecycleTest, TwentySecondsWithoutAnActivePollFailTheSession) {
    ops->steady = std::make_exception_ptr(std::runtime_error("connection refused"));
    auto host = startedHost();
    clock.advance(20s - 1ms);
    EXPECT_FALSE(host->isOver());
    clock.advance(1ms);
    spinPending();
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(host->detailText(), "Серверная проверка удалённого доступа недоступна");
    EXPECT_EQ(endReasons(), std::vector<std::string>{"connection_failed"});
    const std::size_t polls = ops->polls.size();
    clock.advance(1min);
    EXPECT_EQ(ops->polls.size(), polls);
}

TEST_F(RemoteSessionLifecycleTest, SignalsAreHandledInSequenceOrder) {
    ops->script.push_back(
        ScriptedSessionOperations::activePoll({iceSignal(3, "request-0003"), iceSignal(1, "request-0001"),
                                               iceSignal(2, "request-0002"), iceSignal(2, "request-0002")}));
    auto host = startedHost();
    EXPECT_FALSE(host->isOver());
    EXPECT_EQ(host->guard().lastAcceptedSequence(), 3);
    clock.advance(700ms);
    ASSERT_EQ(ops->polls.size(), 2u);
    EXPECT_EQ(ops->polls.back().afterSequence, 3);
}

// The detail line tells a protocol fault in Russian; its English text goes
// to the session's log.
TEST_F(RemoteSessionLifecycleTest, ProtocolFaultsOfAPollEndTheSessionWithTheirText) {
    struct Case {
        std::vector<ReceivedRemoteSignal> received;
        std::optional<std::string> logged;
    };
    const std::string detail =
        "Ошибка протокола удалённого сеанса: " + stateRefusalForPerson(RemoteProtocolError("x"), "x");
    ASSERT_NE(detail.find("ошибки программы"), std::string::npos);
    std::vector<ReceivedRemoteSignal> full;
    for (int i = 1; i <= 512; ++i) full.push_back(iceSignal(i, "request-" + std::to_string(10000 + i)));
    // The offer first, so that the candidates after it are not held back.
    full.front().kind = RemoteSignalKind::offer;
    full.front().payload = Json{{"sdp", "v=0 offer"}};
    std::vector<ReceivedRemoteSignal> over = full;
    over.push_back(iceSignal(513, "request-10513"));
    const std::vector<Case> cases = {
        {{iceSignal(1, "request-0001"), iceSignal(2, "request-0001")}, "signaling request-id was reused"},
        {full, std::nullopt},
        {over, "signal poll returned too many messages"},
    };
    const auto loggedLine = [](const std::vector<std::string>& log, const std::string& text) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(": " + text) != std::string::npos; });
    };
    for (const Case& c : cases) {
        ops = std::make_shared<ScriptedSessionOperations>();
        ops->script.push_back(ScriptedSessionOperations::activePoll(c.received));
        auto host = makeHost(clock.now() + std::chrono::hours(2));
        std::vector<std::string> log;
        host->setSessionLog([&log](const std::string& line) { log.push_back(line); });
        runTask(host->startHostSession());
        spinPending();
        if (c.logged) {
            EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
            EXPECT_EQ(host->detailText(), detail);
            EXPECT_TRUE(loggedLine(log, *c.logged)) << *c.logged;
        } else {
            EXPECT_FALSE(host->isOver());
            EXPECT_EQ(host->guard().lastAcceptedSequence(), 512);
        }
    }
    // A replayed sequence in a later poll.
    ops = std::make_shared<ScriptedSessionOperations>();
    ops->script.push_back(ScriptedSessionOperations::activePoll({iceSignal(5, "request-0005")}));
    ops->script.push_back(ScriptedSessionOperations::activePoll({iceSignal(4, "request-0004")}));
    auto host = startedHost();
    std::vector<std::string> log;
    host->setSessionLog([&log](const std::string& line) { log.push_back(line); });
    clock.advance(700ms);
    spinPending();
    EXPECT_EQ(host->detailText(), detail);
    EXPECT_TRUE(loggedLine(log, "signal step refused: signaling sequence is replayed or out of order"));
}

TEST_F(RemoteSessionLifecycleTest, EndTriggersSetTheirPhaseTextAndReason) {
    struct Case {
        std::string name;
        std::function<void(RemoteHostSession&)> trigger;
        RemoteSessionPhase phase;
        std::string text;
        std::string reason;
        bool notified;
    };
    const std::vector<Case> cases = {
        {"failure", [](RemoteHostSession& h) { h.failRemoteSession("x"); }, RemoteSessionPhase::failed,
         "Удалённый сеанс остановлен", "connection_failed", true},
        {"server expired",
         [this](RemoteHostSession&) {
             ops->script.push_back(ScriptedSessionOperations::statusPoll(RemoteServerSessionStatus::expired));
             clock.advance(700ms);
         },
         RemoteSessionPhase::expired, "Срок удалённого сеанса истёк на сервере", "user_finished", false},
        {"server ended",
         [this](RemoteHostSession&) {
             ops->script.push_back(
                 ScriptedSessionOperations::statusPoll(RemoteServerSessionStatus::ended, "consent_revoked"));
             clock.advance(700ms);
         },
         RemoteSessionPhase::ended, "Удалённая сторона завершила сеанс", "consent_revoked", false},
        {"server rejected without a reason",
         [this](RemoteHostSession&) {
             ops->script.push_back(ScriptedSessionOperations::statusPoll(RemoteServerSessionStatus::rejected));
             clock.advance(700ms);
         },
         RemoteSessionPhase::ended, "Удалённая сторона завершила сеанс", "peer_disconnected", false},
        {"hangup received",
         [this](RemoteHostSession&) {
             ReceivedRemoteSignal hangup = iceSignal(1, "request-0001");
             hangup.kind = RemoteSignalKind::hangup;
             hangup.payload = Json{{"reason", "user_finished"}};
             ops->script.push_back(ScriptedSessionOperations::activePoll({hangup}));
             clock.advance(700ms);
         },
         RemoteSessionPhase::ended, "Удалённая сторона завершила сеанс", "user_finished", false},
        {"employee", [](RemoteHostSession& h) { h.endHostSessionByUser(RemoteSessionEndReason::consentRevoked); },
         RemoteSessionPhase::ended, "Сеанс завершён", "consent_revoked", true},
        {"dispose", [](RemoteHostSession& h) { h.endRemoteSupportOnDispose(); }, RemoteSessionPhase::ended,
         "Сеанс закрыт", "user_finished", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops = std::make_shared<ScriptedSessionOperations>();
        injector = std::make_shared<RecordingInjector>();
        factory = std::make_shared<RecordingPeerFactory>();
        auto host = startedHost();
        c.trigger(*host);
        spinPending();
        clock.advance(1s);
        EXPECT_EQ(host->phase(), c.phase);
        EXPECT_EQ(host->statusText(), c.text);
        ASSERT_TRUE(host->endReason().has_value());
        EXPECT_EQ(remoteEndReasonWord(*host->endReason()), c.reason);
        EXPECT_EQ(hangupReasons().size(), c.notified ? 1u : 0u);
        EXPECT_EQ(endReasons().size(), c.notified ? 1u : 0u);
        EXPECT_EQ(injector->releases, 1);
        EXPECT_EQ(factory->peer->closes, 1);
        // A later trigger changes nothing.
        host->expireRemoteSession();
        spinPending();
        EXPECT_EQ(host->phase(), c.phase);
        EXPECT_EQ(host->statusText(), c.text);
        EXPECT_EQ(hangupReasons().size(), c.notified ? 1u : 0u);
    }
}

TEST_F(RemoteSessionLifecycleTest, ListenersHearPhasesUntilDisposal) {
    auto host = makeHost(clock.now() + 2h);
    std::vector<RemoteSessionPhase> heard;
    host->addListener([&heard, raw = host.get()] { heard.push_back(raw->phase()); });
    runTask(host->startHostSession());
    EXPECT_EQ(heard,
              (std::vector<RemoteSessionPhase>{RemoteSessionPhase::preparing, RemoteSessionPhase::waitingForPeer}));
    host->endRemoteSupportOnDispose();
    clock.advance(1s);
    EXPECT_TRUE(host->isDisposed());
    EXPECT_EQ(heard.at(2), RemoteSessionPhase::ending);
    // After disposal a phase change is stored silently.
    const std::size_t before = heard.size();
    host->setRemoteSessionPhase(RemoteSessionPhase::failed, "x");
    EXPECT_EQ(heard.size(), before);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
}

RemoteDataChannelMessage textMessage(const RemoteInputCommand& command, std::int64_t seq) {
    return RemoteDataChannelMessage{false, encodeControlMessage(command, seq, kTestSessionId)};
}

TEST_F(RemoteSessionLifecycleTest, AControlMessageIsAuditedBeforeItIsApplied) {
    auto host = startedHost();
    const RemoteInputCommand key = RemoteKeyInput(RemoteKeyAction::down, RemoteApplicationKey::enter);
    // Not active yet: dropped without audit.
    runTask(host->handleControlChannelMessage(textMessage(key, 1)));
    EXPECT_EQ(ops->recordAttempts, 0);
    EXPECT_TRUE(injector->injected.empty());
    bringUp(*host);
    runTask(host->handleControlChannelMessage(textMessage(key, 1)));
    ASSERT_EQ(ops->recorded.size(), 1u);
    EXPECT_EQ(ops->recorded[0].actionType, RemoteActionType::keyboard);
    EXPECT_EQ(ops->recorded[0].sessionId, kTestSessionId);
    ASSERT_EQ(injector->injected.size(), 1u);
    EXPECT_EQ(injector->injected[0], key);
    // A binary message fails the session.
    runTask(host->handleControlChannelMessage(RemoteDataChannelMessage{true, ""}));
    spinPending();
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(host->detailText(), "Получена недопустимая команда управления");
}

TEST_F(RemoteSessionLifecycleTest, AnInputWhoseAuditFailsIsNeverApplied) {
    auto host = startedHost();
    bringUp(*host);
    ops->failRecords = true;
    StartedTask<void> handled(
        host->handleControlChannelMessage(textMessage(RemoteWheelInput(NormalizedPoint(0.5, 0.5), 1), 1)));
    EXPECT_EQ(ops->recordAttempts, 1);
    clock.advance(200ms);
    ASSERT_TRUE(spinUntil([&] { return handled.done(); }));
    spinPending();
    EXPECT_EQ(ops->recordAttempts, 2);
    EXPECT_TRUE(injector->injected.empty());
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(host->detailText(), "Получена недопустимая команда управления");
}

// The log says why: the person reads only that a command was not valid.
TEST_F(RemoteSessionLifecycleTest, ARefusedInjectionFailsTheSessionAfterTheAuditAndLogsWhy) {
    auto host = startedHost();
    std::vector<std::string> log;
    host->setSessionLog([&log](const std::string& line) { log.push_back(line); });
    bringUp(*host);
    injector->result = InjectionResult{false, "the bound Karisto window is not foreground or is no longer valid"};
    runTask(host->handleControlChannelMessage(textMessage(RemoteTextInput("ok"), 1)));
    spinPending();
    EXPECT_EQ(ops->recorded.size(), 1u);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(host->detailText(), "Получена недопустимая команда управления");
    const std::string expected = "remote session " + kTestSessionId +
                                 ": input refused: the bound Karisto window is not foreground or is no longer valid";
    EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << ::testing::PrintToString(log);
}

// A text holding a character that cannot be typed (here a bidi override;
// the decoder's table has the others) is refused as a whole, never typed
// without it, and the log says why.
TEST_F(RemoteSessionLifecycleTest, ATextWithAnUntypableCharacterFailsTheSessionUnappliedAndLogsWhy) {
    auto host = startedHost();
    std::vector<std::string> log;
    host->setSessionLog([&log](const std::string& line) { log.push_back(line); });
    bringUp(*host);
    const std::string message = R"({"v":1,"session_id":")" + kTestSessionId +
                                R"(","seq":1,"command":{"kind":"text","text":"abc\u202Efdp.exe"}})";
    runTask(host->handleControlChannelMessage(RemoteDataChannelMessage{false, message}));
    spinPending();
    EXPECT_TRUE(ops->recorded.empty());
    EXPECT_TRUE(injector->injected.empty());
    EXPECT_EQ(host->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(host->detailText(), "Получена недопустимая команда управления");
    const std::string expected = "remote session " + kTestSessionId +
                                 ": control message refused: invalid control command: text holds control characters";
    EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << ::testing::PrintToString(log);
}

TEST_F(RemoteSessionLifecycleTest, TheControllerSendsOnlyWhileActive) {
    auto controller = std::make_shared<RemoteControllerSession>(kTestSessionId, ops, clock.now() + 2h, clock);
    const RemoteInputCommand move = RemotePointerInput(RemotePointerAction::move, NormalizedPoint(0.5, 0.25));
    auto peer = std::make_shared<RecordingPeerConnection>();
    controller->setPeerConnection(peer);
    controller->setDataChannel(channel);
    controller->setRemoteVideoPresent(true);
    controller->startSignalPolling();
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::active);
    EXPECT_EQ(controller->statusText(), "Удалённое управление активно");
    runTask(controller->sendControlCommand(move));
    ASSERT_EQ(channel->sent.size(), 1u);
    EXPECT_EQ(channel->sent[0], encodeControlMessage(move, 1, kTestSessionId));
    // The 31st move within a second would be refused by the host: never sent.
    for (int i = 0; i < 29; ++i) runTask(controller->sendControlCommand(move));
    EXPECT_THROW(runTask(controller->sendControlCommand(move)), RemoteProtocolError);
    EXPECT_EQ(channel->sent.size(), 30u);
    spinPending();
    EXPECT_EQ(controller->phase(), RemoteSessionPhase::failed);
    EXPECT_EQ(controller->detailText(), "Команда управления не была отправлена");
    EXPECT_THROW(runTask(controller->sendControlCommand(move)), StateError);
    clock.advance(1s);
    EXPECT_EQ(peer->closes, 1);
    EXPECT_TRUE(channel->detached);
}

QCoro::Task<void> countClose(std::shared_ptr<int> closes) {
    ++*closes;
    co_return;
}

TEST_F(RemoteSessionLifecycleTest, ReleasingTheRemoteScreenEndsALiveSessionAndAlwaysCloses) {
    auto closes = std::make_shared<int>(0);
    auto live = std::make_shared<RemoteControllerSession>(kTestSessionId, ops, clock.now() + 2h, clock);
    StartedTask<void> release(releaseRemoteScreenSession(
        std::make_shared<RemoteControllerHandle>(live, [closes] { return countClose(closes); })));
    clock.advance(1s);  // the controller waits 900 ms after telling the peer
    ASSERT_TRUE(spinUntil([&] { return release.done(); }));
    EXPECT_EQ(live->phase(), RemoteSessionPhase::ended);
    EXPECT_EQ(endReasons(), std::vector<std::string>{"user_finished"});
    EXPECT_EQ(*closes, 1);

    auto over = std::make_shared<RemoteControllerSession>(kTestSessionId, ops, clock.now() - 1s, clock);
    over->armSessionExpiry();
    clock.advance(1s);
    ASSERT_TRUE(over->isOver());
    const std::size_t ends = ops->ends.size();
    auto handle = std::make_shared<RemoteControllerHandle>(over, [closes] { return countClose(closes); });
    runTask(releaseRemoteScreenSession(handle));
    EXPECT_EQ(ops->ends.size(), ends);
    EXPECT_EQ(*closes, 2);
    // A handle closes once, however often it is released.
    runTask(closeControllerHandle(handle));
    EXPECT_TRUE(handle->closed());
    EXPECT_EQ(*closes, 2);
}

// The point computer's session over the real device client and the fake
// server: the 25th action's audit upload is held on the server's clock.
class RemoteHostOverDeviceClientTest : public RemoteSupportFixture {
protected:
    const std::string base = "/api/sync/remote-support/sessions/" + kTestSessionId;
    std::shared_ptr<RecordingInjector> injector = std::make_shared<RecordingInjector>();
    std::shared_ptr<RecordingPeerFactory> factory = std::make_shared<RecordingPeerFactory>();
};

TEST_F(RemoteHostOverDeviceClientTest, AKeyWhoseAuditIsPendingWhenConsentIsRevokedIsNeverInjected) {
    server.route("GET", base + "/signals",
                 FakeResponse::json(200, Json{{"session", {{"id", kTestSessionId}, {"status", "active"}}},
                                              {"signals", Json::array()}}));
    server.route("POST", base + "/signals", FakeResponse::json(200, Json{{"sequence", 1}}));
    server.route("POST", base + "/end", FakeResponse::json(200, Json{{"id", kTestSessionId}, {"status", "ended"}}));
    server.route("POST", base + "/actions", [](const RecordedRequest& request) {
        FakeResponse answer = auditEventAnswer(request.json());
        return std::move(answer).withDelay(5s);
    });
    auto host = std::make_shared<RemoteHostSession>(
        kTestSessionId, deviceClient(), clock.now() + 2h, clock, injector,
        fixedCapture(RemoteCapture{1, 0, 1280, 720, nullptr}, std::make_shared<std::vector<std::string>>()), factory,
        fixedIceServers());
    runTask(host->startHostSession());
    host->setControlDataChannel(std::make_shared<RecordingDataChannel>());
    clock.advance(700ms);
    ASSERT_TRUE(spinUntil([&] { return host->phase() == RemoteSessionPhase::active; })) << server.requestLog();

    const RemoteInputCommand move = RemotePointerInput(RemotePointerAction::move, NormalizedPoint(0.5, 0.5));
    for (int seq = 1; seq <= 24; ++seq) runTask(host->handleControlChannelMessage(textMessage(move, seq)));
    ASSERT_EQ(injector->injected.size(), 24u);
    StartedTask<void> key(host->handleControlChannelMessage(
        textMessage(RemoteKeyInput(RemoteKeyAction::down, RemoteApplicationKey::enter), 25)));
    ASSERT_TRUE(spinUntil([&] { return server.requestsHeld() == 1; })) << server.requestLog();

    StartedTask<void> revoked(host->endHostSessionByUser(RemoteSessionEndReason::consentRevoked));
    EXPECT_EQ(injector->releases, 1);
    settle(key);
    settle(revoked);
    ASSERT_TRUE(key.done());
    ASSERT_TRUE(revoked.done());
    EXPECT_EQ(server.requestCount(base + "/actions"), 1u);
    EXPECT_EQ(host->phase(), RemoteSessionPhase::ended);
    // Nothing reached the window after the held input was released.
    EXPECT_EQ(injector->injected.size(), 24u);
    EXPECT_EQ(injector->releases, 1);
}

}  // namespace
}  // namespace nurv::testing
