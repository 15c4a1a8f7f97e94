// Opening a point computer's remote screen against the fake server: the
// checks that send nothing, one opening at a time, the wait for consent with
// its poll every second, the start once the session is active, a sign-out
// while waiting, an allowed time already over, and the end of the server
// session when the screen closes.

#include "support/controller/remote_controller_opening.h"
#include "support/clock_drive.h"

#include "remote_controller_fakes.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

const std::string kCreatePath = "/api/support/devices/" + kControllerDeviceId + "/remote-sessions";
const std::string kDetailPath = "/api/support/remote-sessions/" + kControllerSessionId;
const std::string kEndPath = kDetailPath + "/end";

class RemoteControllerOpeningTest : public RemoteSupportFixture {
protected:
    void SetUp() override {
        RemoteSupportFixture::SetUp();
        fakes.presenter = &presenter;
        shell = fakes.shell(clock, *api, connection.start());
        server.route("POST", kCreatePath, [this](const RecordedRequest&) {
            return FakeResponse::json(201, remoteSessionAnswer("pending", clock.now()));
        });
        server.route("GET", kDetailPath, [this](const RecordedRequest&) {
            if (detailStatus == 0) return FakeResponse::json(500, Json{{"detail", "down"}});
            Json session = remoteSessionAnswer(status, clock.now(), "application", activeUntil);
            if (!answerId.empty()) session["id"] = answerId;
            return FakeResponse::json(200, Json{{"session", session}, {"audit", Json::array()}});
        });
        server.route("POST", kEndPath, [this](const RecordedRequest&) {
            return FakeResponse::json(200, remoteSessionAnswer("ended", clock.now()));
        });
        server.route("POST", kDetailPath + "/signals", FakeResponse::json(200, Json::object()));
    }

    // Turns the loop, moving the fake clock in small steps, until `done`.
    bool advanceUntil(const std::function<bool()>& done, Duration step = 50ms, int steps = 120) {
        return runOnClock(clock, done, ClockDrive{.step = step, .within = step * steps});
    }

    std::vector<RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests())
            if (request.path == path) found.push_back(request);
        return found;
    }

    std::shared_ptr<RemoteScreenViewerState> waitForScreen() {
        advanceUntil([&] { return presenter.current() != nullptr; });
        return presenter.current();
    }

    ControllerShellFakes fakes;
    FakeControllerConnection connection;
    RecordingRemoteScreenPresenter presenter;
    std::shared_ptr<RemoteControllerShell> shell;
    std::string status = "pending";
    int detailStatus = 200;
    std::string answerId;
    std::optional<Instant> activeUntil;
};

TEST_F(RemoteControllerOpeningTest, ChecksBeforeAskingSendNothingAndAreShown) {
    struct Case {
        const char* name;
        std::string role;
        RemoteScreenDeviceFacts device;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"cashier", "employee", readyDevice(), "Удалённое управление доступно только суперадмину"},
        {"offline",
         "super_admin",
         {kControllerDeviceId, false, false, 2},
         "Это устройство сейчас не готово к защищённой удалённой поддержке"},
        {"protocol 0",
         "super_admin",
         {kControllerDeviceId, true, false, 0},
         "Это устройство сейчас не готово к защищённой удалённой поддержке"},
        {"desktop on protocol 1",
         "super_admin",
         {kControllerDeviceId, true, true, 1},
         "Сначала обновите NURV на этом устройстве до версии с поддержкой рабочего стола"},
    };
    for (const Case& c : cases) {
        fakes.errors.clear();
        fakes.account.role = c.role;
        runTask(openRemoteScreen(shell, c.device));
        ASSERT_EQ(fakes.errors.size(), 1u) << c.name;
        EXPECT_EQ(fakes.errors[0].title, "Удалённый экран не открыт") << c.name;
        EXPECT_EQ(fakes.errors[0].message, c.message) << c.name;
        EXPECT_FALSE(shell->opening.has_value()) << c.name;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(RemoteControllerOpeningTest, AnAccountThatChangesWhileTheTokenIsAskedForStopsTheOpening) {
    struct Case {
        const char* name;
        std::function<void(RemoteAccountSnapshot&)> change;
    };
    const std::vector<Case> cases = {
        {"session store rewritten", [](RemoteAccountSnapshot& a) { ++a.sessionStoreCounter; }},
        {"another user", [](RemoteAccountSnapshot& a) { a.userId = "8"; }},
        {"role lost", [](RemoteAccountSnapshot& a) { a.role = "admin"; }},
    };
    for (const Case& c : cases) {
        fakes.errors.clear();
        const RemoteAccountSnapshot before = fakes.account;
        shell->services.accessToken = [this, &c] {
            c.change(fakes.account);
            return controllerToken();
        };
        runTask(openRemoteScreen(shell, readyDevice()));
        ASSERT_EQ(fakes.errors.size(), 1u) << c.name;
        EXPECT_EQ(fakes.errors[0].title, "Удалённый экран не открыт") << c.name;
        EXPECT_EQ(fakes.errors[0].message, "Аккаунт удалённого управления изменился") << c.name;
        fakes.account = before;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(RemoteControllerOpeningTest, PendingThenActiveStartsTheControllerAndClosingEndsTheServerSession) {
    int freedMemoryReturns = 0;
    shell->services.returnFreedMemory = [&freedMemoryReturns] { ++freedMemoryReturns; };
    StartedTask<void> opening(openRemoteScreen(shell, readyDevice()));
    std::shared_ptr<RemoteScreenViewerState> screen = waitForScreen();
    ASSERT_NE(screen, nullptr);
    const std::vector<RecordedRequest> created = requestsTo(kCreatePath);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].method, "POST");
    EXPECT_EQ(created[0].header("authorization"), "Bearer token-admin");
    const Json body = created[0].json();
    EXPECT_EQ(body["active_ttl_seconds"], 1800);
    EXPECT_EQ(body["request_id"].get<std::string>().rfind("remote-session-dev42ab-", 0), 0u);
    EXPECT_EQ(screen->session().status, "pending");
    EXPECT_EQ(remoteScreenBody(screen->facts()).title, "Ожидаем подтверждения сотрудника");

    // One poll at once, then one a second while pending.
    ASSERT_TRUE(advanceUntil([&] { return requestsTo(kDetailPath).size() >= 2; }, 100ms));
    EXPECT_EQ(requestsTo(kDetailPath)[0].target.find("audit_before_id"), std::string::npos);
    EXPECT_TRUE(connection.startedSessions.empty());

    status = "active";
    ASSERT_TRUE(advanceUntil([&] { return screen->handle() != nullptr && !screen->starting(); }, 100ms));
    EXPECT_EQ(connection.startedSessions, std::vector<std::string>{kControllerSessionId});
    EXPECT_TRUE(screen->controllerActive());
    EXPECT_EQ(remoteScreenBody(screen->facts()).kind, RemoteScreenBodyKind::active);
    const std::size_t polls = requestsTo(kDetailPath).size();
    clock.advance(3s);
    spinPending();
    EXPECT_EQ(requestsTo(kDetailPath).size(), polls);

    StartedTask<void> closing(screen->closeRemoteScreen());
    ASSERT_TRUE(advanceUntil([&] { return opening.done(); }));
    EXPECT_TRUE(closing.done());
    EXPECT_EQ(outcomeText(opening), "succeeded");
    EXPECT_TRUE(fakes.errors.empty());
    EXPECT_EQ(presenter.removals, 1);
    // The heap gives the session's memory back once the screen has closed.
    ASSERT_TRUE(advanceUntil([&] { return freedMemoryReturns == 1; }));
    EXPECT_FALSE(shell->opening || shell->layerEntry || shell->screenClosed);
    EXPECT_EQ(screen->handle()->session()->phase(), RemoteSessionPhase::ended);
    EXPECT_TRUE(screen->handle()->closed());
    // The controller's own end, then the opening's.
    const std::vector<RecordedRequest> ends = requestsTo(kEndPath);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].json()["reason"], "user_finished");
    EXPECT_EQ(ends[1].json(),
              (Json{{"request_id", "remote-dialog-close-sess1234567890abcdef"}, {"reason", "user_finished"}}));
    EXPECT_EQ(ends[1].header("authorization"), "Bearer token-admin");
}

// Once the screen has closed and its opening ended, nothing of the session
// is held on this side: not the screen's state, the session, its renderer
// (and its last frame), its peer connection or its control channel, so that
// session after session the window's memory stays where it was.
TEST_F(RemoteControllerOpeningTest, AClosedScreenHoldsNothingOfItsSession) {
    status = "active";
    StartedTask<void> opening(openRemoteScreen(shell, readyDevice()));
    std::shared_ptr<RemoteScreenViewerState> screen = waitForScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return screen->controllerActive(); }, 100ms));
    connection.renderer->showFrame(1280, 720, 0xFF336699);
    ASSERT_NE(screen->renderer(), nullptr);
    const std::weak_ptr<RemoteScreenViewerState> screenHeld = screen;
    const std::weak_ptr<RemoteControllerSession> sessionHeld = screen->handle()->session();
    const std::weak_ptr<RemoteControllerHandle> handleHeld = screen->handle();

    StartedTask<void> closing(screen->closeRemoteScreen());
    ASSERT_TRUE(advanceUntil([&] { return opening.done() && closing.done(); }));
    EXPECT_EQ(outcomeText(opening), "succeeded");
    // While the closed screen itself is still held (its layer goes on the
    // loop's next turn), the ended session holds no renderer and no frame.
    EXPECT_EQ(screen->handle()->session()->renderer(), nullptr);
    EXPECT_EQ(connection.renderer.use_count(), 1);
    screen.reset();
    spinPending();
    EXPECT_TRUE(screenHeld.expired());
    EXPECT_TRUE(handleHeld.expired());
    EXPECT_TRUE(sessionHeld.expired());
    // The fake connection's own holds only.
    EXPECT_EQ(connection.renderer.use_count(), 1);
    EXPECT_TRUE(connection.renderer->listeners.empty());
    EXPECT_EQ(connection.peer.use_count(), 1);
    EXPECT_EQ(connection.channel.use_count(), 1);
}

TEST_F(RemoteControllerOpeningTest, ASecondOpeningWhileTheScreenIsShownIsRefused) {
    StartedTask<void> first(openRemoteScreen(shell, readyDevice()));
    std::shared_ptr<RemoteScreenViewerState> screen = waitForScreen();
    ASSERT_NE(screen, nullptr);
    runTask(openRemoteScreen(shell, readyDevice()));
    ASSERT_EQ(fakes.errors.size(), 1u);
    EXPECT_EQ(fakes.errors[0].title, "Удалённый экран не открыт");
    EXPECT_EQ(fakes.errors[0].message, "Удалённый экран уже открыт. Восстановите его из правого нижнего угла.");
    EXPECT_EQ(requestsTo(kCreatePath).size(), 1u);
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_FALSE(first.done());

    StartedTask<void> closing(screen->closeRemoteScreen());
    ASSERT_TRUE(advanceUntil([&] { return first.done(); }));
    // Once closed, the next opening goes ahead.
    StartedTask<void> again(openRemoteScreen(shell, readyDevice()));
    ASSERT_TRUE(advanceUntil([&] { return presenter.current() != nullptr; }));
    EXPECT_EQ(requestsTo(kCreatePath).size(), 2u);
    StartedTask<void> closingAgain(presenter.current()->closeRemoteScreen());
    ASSERT_TRUE(advanceUntil([&] { return again.done(); }));
}

TEST_F(RemoteControllerOpeningTest, SigningOutWhileWaitingFailsThePollAndClosingStillEndsTheSession) {
    StartedTask<void> opening(openRemoteScreen(shell, readyDevice()));
    std::shared_ptr<RemoteScreenViewerState> screen = waitForScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return requestsTo(kDetailPath).size() == 1 && !screen->polling(); }, 10ms));
    EXPECT_EQ(screen->pendingNote(), std::nullopt);

    fakes.signOut();
    clock.advance(1s);
    ASSERT_TRUE(advanceUntil([&] { return screen->pendingNote().has_value(); }, 10ms, 20));
    EXPECT_EQ(screen->pendingNote(), "Не удалось проверить подтверждение сотрудника.");
    EXPECT_EQ(requestsTo(kDetailPath).size(), 1u);
    EXPECT_EQ(remoteScreenBody(screen->facts()).note, "Не удалось проверить подтверждение сотрудника.");
    // It keeps polling once a second, without asking the server.
    EXPECT_TRUE(screen->pollScheduled());

    StartedTask<void> closing(screen->closeRemoteScreen());
    ASSERT_TRUE(advanceUntil([&] { return opening.done(); }));
    const std::vector<RecordedRequest> ends = requestsTo(kEndPath);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].json()["reason"], "user_finished");
    EXPECT_EQ(ends[0].json()["request_id"], "remote-dialog-close-sess1234567890abcdef");
    // The login changed: nothing is shown for this opening.
    EXPECT_TRUE(fakes.errors.empty());
    EXPECT_FALSE(screen->pollScheduled());
}

TEST_F(RemoteControllerOpeningTest, AnActiveSessionWhoseAllowedTimeIsOverStartsNoConnection) {
    status = "active";
    activeUntil = clock.now() - 1s;
    StartedTask<void> opening(openRemoteScreen(shell, readyDevice()));
    std::shared_ptr<RemoteScreenViewerState> screen = waitForScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return screen->connectionError().has_value(); }, 100ms));
    EXPECT_EQ(screen->connectionError(), "Срок разрешённого сеанса уже истёк.");
    EXPECT_EQ(screen->session().status, "active");
    EXPECT_EQ(screen->handle(), nullptr);
    EXPECT_TRUE(connection.startedSessions.empty());
    const RemoteScreenBody body = remoteScreenBody(screen->facts());
    EXPECT_EQ(body.title, "Не удалось подключиться");
    EXPECT_EQ(body.text, "Срок разрешённого сеанса уже истёк.");
    EXPECT_FALSE(screen->pollScheduled());

    StartedTask<void> closing(screen->closeRemoteScreen());
    ASSERT_TRUE(advanceUntil([&] { return opening.done(); }));
    EXPECT_EQ(requestsTo(kEndPath).size(), 1u);
}

TEST_F(RemoteControllerOpeningTest, AFailedOrForeignPollAnswerIsNotedAndTheNextGoodOneClearsIt) {
    detailStatus = 0;
    StartedTask<void> opening(openRemoteScreen(shell, readyDevice()));
    std::shared_ptr<RemoteScreenViewerState> screen = waitForScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return screen->pendingNote().has_value(); }, 100ms));
    EXPECT_EQ(screen->pendingNote(), "Не удалось проверить подтверждение сотрудника.");

    detailStatus = 200;
    answerId = "another-session-1";
    const std::size_t before = requestsTo(kDetailPath).size();
    ASSERT_TRUE(advanceUntil([&] { return requestsTo(kDetailPath).size() > before && !screen->polling(); }, 100ms));
    EXPECT_EQ(screen->pendingNote(), "Не удалось проверить подтверждение сотрудника.");
    EXPECT_EQ(screen->session().id, kControllerSessionId);

    answerId.clear();
    ASSERT_TRUE(advanceUntil([&] { return !screen->pendingNote().has_value(); }, 100ms));
    EXPECT_EQ(screen->session().status, "pending");

    StartedTask<void> closing(screen->closeRemoteScreen());
    ASSERT_TRUE(advanceUntil([&] { return opening.done(); }));
}

TEST_F(RemoteControllerOpeningTest, AControllerThatCannotConnectShowsTheConnectionError) {
    for (const bool withStart : {true, false}) {
        connection.fail = withStart;
        if (!withStart) shell = fakes.shell(clock, *api, {});
        status = "active";
        StartedTask<void> opening(openRemoteScreen(shell, readyDevice()));
        ASSERT_TRUE(advanceUntil([&] {
            auto screen = presenter.current();
            return screen && screen->connectionError().has_value() && !screen->starting();
        }));
        std::shared_ptr<RemoteScreenViewerState> screen = presenter.current();
        EXPECT_EQ(screen->connectionError(), "Не удалось установить защищённое соединение.") << withStart;
        StartedTask<void> closing(screen->closeRemoteScreen());
        ASSERT_TRUE(advanceUntil([&] { return opening.done(); }));
    }
}

TEST(RemoteScreenFullscreenKeyTest, F11SwitchesFullscreenOnPressesThatAreNotRepeats) {
    FakeClock clock;
    RemoteSupportSession record;
    record.id = kControllerSessionId;
    record.status = "pending";
    struct Step {
        int key;
        bool press;
        bool repeat;
        bool taken;
        RemoteScreenMode after;
    };
    struct Case {
        const char* name;
        RemoteScreenMode start;
        std::vector<Step> steps;
    };
    using M = RemoteScreenMode;
    const std::vector<Case> cases = {
        {"twice from normal",
         M::normal,
         {{Qt::Key_F11, true, false, true, M::fullscreen},
          {Qt::Key_F11, false, false, true, M::fullscreen},
          {Qt::Key_F11, true, false, true, M::normal}}},
        {"from minimized", M::minimized, {{Qt::Key_F11, true, false, true, M::fullscreen}}},
        {"held",
         M::normal,
         {{Qt::Key_F11, true, false, true, M::fullscreen},
          {Qt::Key_F11, false, true, true, M::fullscreen},
          {Qt::Key_F11, true, true, true, M::fullscreen},
          {Qt::Key_F11, false, false, true, M::fullscreen}}},
        {"other keys",
         M::normal,
         {{Qt::Key_F10, true, false, false, M::normal}, {Qt::Key_A, true, false, false, M::normal}}},
    };
    for (const Case& c : cases) {
        auto screen = std::make_shared<RemoteScreenViewerState>(record, RemoteScreenActions{}, clock);
        if (c.start == M::minimized) screen->minimize();
        for (const Step& step : c.steps) {
            EXPECT_EQ(screen->handleFullscreenKey(step.key, step.press, step.repeat), step.taken) << c.name;
            EXPECT_EQ(screen->mode(), step.after) << c.name;
        }
    }
    // A closed screen takes no key.
    auto closed = std::make_shared<RemoteScreenViewerState>(record, RemoteScreenActions{}, clock);
    runTask(closed->closeRemoteScreen());
    EXPECT_FALSE(closed->handleFullscreenKey(Qt::Key_F11, true, false));
    EXPECT_EQ(closed->mode(), M::normal);
}

}  // namespace
}  // namespace nurv::testing
