// The remote screen of a point computer in the real shell against the fake
// server: a super-administrator connects, the screen lies over the window
// and waits for the employee's consent, polling once a second on the fake
// clock; once the server turns the session active the video shows and a
// click on it goes out as a pointer down and up; minimised it is a bar;
// «Завершить и закрыть» takes it away and ends the server session.

#include "core/async/await_ignoring_failures.h"
#include "support/clock_drive.h"
#include "support/controller/remote_controller_opening.h"
#include "support/screens/remote_screen/remote_screen_installation.h"
#include "support/screens/remote_screen/remote_screen_viewer.h"
#include "support/screens/remote_screen/remote_video_surface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <utility>

#include "new_rental_window_fixture.h"
#include "remote_controller_fakes.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

const std::string kRemoteCreatePath = "/api/support/devices/" + kControllerDeviceId + "/remote-sessions";
const std::string kRemoteDetailPath = "/api/support/remote-sessions/" + kControllerSessionId;

class RemoteScreenWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        tours.setGreeted(true);
        in.tours = &tours;
        registerRentalSectionScreens(in.sectionScreens, {});
        view = std::make_unique<AppShell>(std::move(in));
        host.reset(wrapApplicationContent(view.get()));
        attachSession();
        installRemoteScreen(*view, connection.start());
        SessionUser owner;
        owner.id = "21";
        owner.login = "olga";
        owner.role = "super_admin";
        owner.fullName = "Ольга Смирнова";
        owner.employeeText = kWindowEmployee;
        owner.employeeNumber = employeeNumberOfText(kWindowEmployee);
        owner.active = true;
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(owner)));
        server.route("POST", kRemoteCreatePath, [this](const RecordedRequest&) {
            return FakeResponse::json(201, remoteSessionAnswer("pending", clock.now()));
        });
        server.route("GET", kRemoteDetailPath, [this](const RecordedRequest&) {
            return FakeResponse::json(
                200, Json{{"session", remoteSessionAnswer(status, clock.now())}, {"audit", Json::array()}});
        });
        server.route("POST", kRemoteDetailPath + "/end", [this](const RecordedRequest&) {
            return FakeResponse::json(200, remoteSessionAnswer("ended", clock.now()));
        });
        server.route("POST", kRemoteDetailPath + "/signals", FakeResponse::json(200, Json::object()));
    }
    void TearDown() override {
        if (opening && !opening->done()) {
            if (RemoteScreenViewer* shown = viewer()) runDetached(shown->state()->closeRemoteScreen());
            EXPECT_TRUE(advanceUntil([this] { return opening->done(); }));
        }
        opening.reset();
        NewRentalWindowTest::TearDown();
    }

    RemoteScreenViewer* viewer() const {
        auto* found = view->findChild<RemoteScreenViewer*>(QStringLiteral("remote-support-overlay"));
        return found != nullptr && found->isVisible() ? found : nullptr;
    }
    template <typename T = QWidget>
    T* part(const char* name) const {
        RemoteScreenViewer* shown = viewer();
        if (shown == nullptr) return nullptr;
        for (T* found : shown->findChildren<T*>(QString::fromLatin1(name)))
            if (found->isVisible()) return found;
        return nullptr;
    }
    QString text(const char* name) const {
        auto* label = part<QLabel>(name);
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
    std::vector<RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests())
            if (request.path == path) found.push_back(request);
        return found;
    }
    std::size_t polls() const { return requestsTo(kRemoteDetailPath).size(); }
    // Turns the loop with the clock standing still.
    bool settle(const std::function<bool()>& done) { return spinUntil(done); }
    // Turns the loop, moving the clock in small steps, until `done`.
    bool advanceUntil(const std::function<bool()>& done) {
        return runOnClock(clock, done, ClockDrive{.step = 50ms, .within = 5s});
    }

    // The normal panel's three header buttons: whole texts, inside the panel.
    void expectWholeHeaderButtons() const {
        const QWidget* panel = part("remote-support-overlay-normal");
        ASSERT_NE(panel, nullptr);
        for (const char* name : {"remote-support-minimize", "remote-support-fullscreen", "remote-support-close"}) {
            const auto* button = part<QPushButton>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_GE(button->width(), button->sizeHint().width()) << name;
            const QRect inPanel(button->mapTo(panel, QPoint(0, 0)), button->size());
            EXPECT_TRUE(panel->rect().contains(inPanel))
                << name << " at " << inPanel.x() << "+" << inPanel.width() << " of " << panel->width();
        }
    }

    // Signed in, the session active with a frame, the video clicked: it has
    // the keyboard.
    RemoteVideoSurface* activeVideoWithTheKeyboard() {
        signIn();
        opening = std::make_unique<StartedTask<void>>(openRemoteScreen(view->state().remoteController, readyDevice()));
        EXPECT_TRUE(settle([this] { return viewer() != nullptr && viewer()->state()->pollScheduled(); }));
        status = "active";
        clock.runDue();
        EXPECT_TRUE(settle([this] { return part("remote-support-active-indicator") != nullptr; }))
            << server.requestLog();
        connection.renderer->showFrame(1280, 1024, 0xff2e7d32);
        auto* video = part<RemoteVideoSurface>("remote-support-video-input");
        if (video == nullptr) {
            ADD_FAILURE() << "no video";
            return nullptr;
        }
        EXPECT_TRUE(settle([&] { return !video->pictureRect().isEmpty(); }));
        QTest::mouseClick(video, Qt::LeftButton, Qt::NoModifier, video->pictureRect().center().toPoint());
        EXPECT_TRUE(video->hasFocus());
        return video;
    }

    FakeControllerConnection connection;
    std::string status = "pending";
    std::unique_ptr<StartedTask<void>> opening;
};

TEST_F(RemoteScreenWindowTest, ASuperAdministratorWatchesAndControlsThePointComputer) {
    signIn();
    opening = std::make_unique<StartedTask<void>>(openRemoteScreen(view->state().remoteController, readyDevice()));
    ASSERT_TRUE(settle([this] { return viewer() != nullptr && viewer()->state()->pollScheduled(); }))
        << server.requestLog();
    // The first poll goes right after the first frame.
    clock.runDue();
    ASSERT_TRUE(settle([this] { return polls() == 1 && !viewer()->state()->polling(); })) << server.requestLog();
    ASSERT_NE(part("remote-support-overlay-normal"), nullptr);
    EXPECT_EQ(requestsTo(kRemoteCreatePath).front().json()["active_ttl_seconds"], 1800);
    EXPECT_EQ(viewer()->geometry(), view->rect());
    EXPECT_EQ(text("remote-support-title"), QStringLiteral("Удалённая поддержка — окно NURV"));
    EXPECT_EQ(text("remote-support-session"), QStringLiteral("Сеанс sess-123"));

    // Pending: the employee has not answered; one poll a second.
    for (std::size_t second = 2; second <= 3; ++second) {
        EXPECT_EQ(text("remote-support-status-title"), QStringLiteral("Ожидаем подтверждения сотрудника"));
        clock.advance(1s);
        ASSERT_TRUE(settle([&] { return polls() == second && !viewer()->state()->polling(); }));
    }
    EXPECT_TRUE(connection.startedSessions.empty());
    EXPECT_EQ(text("remote-support-status-title"), QStringLiteral("Ожидаем подтверждения сотрудника"));
    saveShots(QStringLiteral("remote_screen_pending"));

    // In a narrow window the header's buttons go under the titles, each
    // with its whole text inside the panel.
    host->resize(800, 700);
    ASSERT_TRUE(settle([this] { return viewer() != nullptr && viewer()->width() == view->width(); }));
    ASSERT_NO_FATAL_FAILURE(expectWholeHeaderButtons());
    EXPECT_GT(part<QPushButton>("remote-support-minimize")->mapTo(viewer(), QPoint(0, 0)).y(),
              part<QLabel>("remote-support-session")->mapTo(viewer(), QPoint(0, 0)).y());
    saveShots(QStringLiteral("remote_screen_pending_800"));
    host->resize(1400, 940);
    ASSERT_TRUE(settle([this] { return viewer() != nullptr && viewer()->width() == view->width(); }));
    ASSERT_NO_FATAL_FAILURE(expectWholeHeaderButtons());
    EXPECT_EQ(part<QPushButton>("remote-support-minimize")->mapTo(viewer(), QPoint(0, 0)).y(),
              part<QLabel>("remote-support-title")->mapTo(viewer(), QPoint(0, 0)).y());

    // The employee agreed: the next poll starts the controller and the
    // point computer's video shows.
    status = "active";
    clock.advance(1s);
    ASSERT_TRUE(settle([this] { return part("remote-support-active-indicator") != nullptr; }));
    EXPECT_EQ(connection.startedSessions, std::vector<std::string>{kControllerSessionId});
    connection.renderer->showFrame(1280, 1024, 0xff2e7d32);
    auto* video = part<RemoteVideoSurface>("remote-support-video-input");
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(settle([&] { return !video->pictureRect().isEmpty(); }));
    EXPECT_EQ(text("remote-support-notice"),
              QStringLiteral("Мышь и клавиатура действуют только внутри показанного окна приложения."));
    saveShots(QStringLiteral("remote_screen_active"));

    // A click in the picture's middle: a primary down and up there.
    const QPoint middle = video->pictureRect().center().toPoint();
    QTest::mouseClick(video, Qt::LeftButton, Qt::NoModifier, middle);
    std::vector<RemotePointerInput> clicks;
    ASSERT_TRUE(settle([&] {
        clicks.clear();
        for (const RemoteInputCommand& command : connection.commands())
            if (const auto* pointer = std::get_if<RemotePointerInput>(&command);
                pointer != nullptr && pointer->action() != RemotePointerAction::move)
                clicks.push_back(*pointer);
        return clicks.size() == 2;
    }));
    EXPECT_EQ(clicks[0].action(), RemotePointerAction::down);
    EXPECT_EQ(clicks[1].action(), RemotePointerAction::up);
    for (const RemotePointerInput& click : clicks) {
        EXPECT_EQ(click.button(), RemotePointerButton::primary);
        EXPECT_NEAR(click.position().x(), 0.5, 0.01);
        EXPECT_NEAR(click.position().y(), 0.5, 0.01);
    }

    // Minimised: a bar in the lower right corner with the session's status.
    QTest::mouseClick(part<QPushButton>("remote-support-minimize"), Qt::LeftButton);
    ASSERT_TRUE(settle([this] { return part("remote-support-overlay-minimized") != nullptr; }));
    EXPECT_EQ(text("remote-support-minimized-title"), QStringLiteral("Удалённая поддержка"));
    // Each line of the bar shows what fits its width, never a clipped text.
    for (const char* name : {"remote-support-minimized-title", "remote-support-minimized-line"}) {
        const auto* line = part<QLabel>(name);
        ASSERT_NE(line, nullptr) << name;
        EXPECT_FALSE(line->text().isEmpty()) << name;
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width()) << name;
    }
    // Both buttons carry their whole texts at full width, inside the bar.
    const QWidget* bar = part("remote-support-overlay-minimized");
    for (const auto& [name, whole] : {std::pair{"remote-support-restore", "Восстановить удалённый экран"},
                                      std::pair{"remote-support-close", "Завершить и закрыть"}}) {
        const auto* button = part<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), QString::fromUtf8(whole)) << name;
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << name;
        const QRect inBar(button->mapTo(bar, QPoint(0, 0)), button->size());
        EXPECT_TRUE(bar->rect().contains(inBar))
            << name << " at " << inBar.x() << "+" << inBar.width() << " of " << bar->width();
    }
    EXPECT_EQ(part("remote-support-overlay-minimized")->geometry().bottomRight() + QPoint(13, 13),
              view->rect().bottomRight() + QPoint(1, 1));
    saveShots(QStringLiteral("remote_screen_minimized"));

    // «Завершить и закрыть»: the screen goes and the server session ends.
    QTest::mouseClick(part<QPushButton>("remote-support-close"), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([this] { return opening->done() && viewer() == nullptr; })) << server.requestLog();
    EXPECT_EQ(outcomeText(*opening), "succeeded");
    const std::vector<RecordedRequest> ends = requestsTo(kRemoteDetailPath + "/end");
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().json(),
              (Json{{"request_id", "remote-dialog-close-sess1234567890abcdef"}, {"reason", "user_finished"}}));
    EXPECT_FALSE(view->state().remoteController->layerEntry.has_value());
}

// The point computer refuses a command and ends the session while the
// super-administrator types on the video: the keys that follow stay with
// the remote screen, and no control of his own window takes them.
TEST_F(RemoteScreenWindowTest, KeysAfterThePointEndedTheSessionStayWithTheRemoteScreen) {
    RemoteVideoSurface* video = activeVideoWithTheKeyboard();
    ASSERT_TRUE(video != nullptr && video->hasFocus());

    // Every button of the window outside the remote screen counts its clicks.
    int clickedOutside = 0;
    for (QAbstractButton* button : host->findChildren<QAbstractButton*>())
        if (!viewer()->isAncestorOf(button))
            QObject::connect(button, &QAbstractButton::clicked, [&clickedOutside] { ++clickedOutside; });
    const bool darkBefore = appDarkMode().value();

    // The point's hangup, as after its refusal of a command.
    const std::shared_ptr<RemoteControllerSession> session = viewer()->state()->handle()->session();
    runDetached(session->endByRemoteSide(RemoteSessionEndReason::peerDisconnected));
    ASSERT_TRUE(advanceUntil([&] { return session->isOver() && part("remote-support-active-indicator") == nullptr; }));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(viewer()->isAncestorOf(focused)) << focused->objectName().toStdString();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(QApplication::focusWidget(), key);
    settle([] { return true; });
    EXPECT_EQ(clickedOutside, 0);
    EXPECT_EQ(appDarkMode().value(), darkBefore);
    EXPECT_NE(viewer(), nullptr);
}

// While the video has the keyboard, the keys of this window's own shortcuts
// go to the point computer: «ё», «Ё» and the backquote (the search palette
// elsewhere), Escape (the top route) and F5 (the manual sync, no remote
// key) open nothing here, and the video keeps the keyboard.
TEST_F(RemoteScreenWindowTest, ShortcutKeysTypedOnTheVideoGoToThePointComputer) {
    RemoteVideoSurface* video = activeVideoWithTheKeyboard();
    ASSERT_TRUE(video != nullptr && video->hasFocus());
    const std::size_t before = connection.commands().size();
    const auto paletteShown = [this] {
        const auto* palette = host->window()->findChild<QWidget*>(QStringLiteral("global-search-palette"));
        return palette != nullptr && palette->isVisible();
    };

    struct Typed {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    for (const Typed& typed :
         {Typed{0x0401, Qt::NoModifier, QStringLiteral("ё")}, Typed{0x0401, Qt::ShiftModifier, QStringLiteral("Ё")},
          Typed{Qt::Key_QuoteLeft, Qt::NoModifier, QStringLiteral("`")},
          Typed{Qt::Key_K, Qt::ControlModifier, QStringLiteral("\x0b")}, Typed{Qt::Key_F5, Qt::NoModifier, QString()},
          Typed{Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")}}) {
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), static_cast<Qt::Key>(typed.key), typed.text,
                            typed.modifiers);
        settle([] { return true; });
        EXPECT_FALSE(paletteShown()) << typed.key;
        EXPECT_TRUE(video->hasFocus()) << typed.key;
    }
    const std::vector<RemoteInputCommand> all = connection.commands();
    const std::vector<RemoteInputCommand> typed(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(typed, (std::vector<RemoteInputCommand>{RemoteTextInput("ё"), RemoteTextInput("Ё"), RemoteTextInput("`"),
                                                      RemoteKeyInput(RemoteKeyAction::down, RemoteAppKey::escape),
                                                      RemoteKeyInput(RemoteKeyAction::up, RemoteAppKey::escape)}));
    EXPECT_NE(viewer(), nullptr);
    EXPECT_FALSE(viewer()->state()->handle()->session()->isOver());
}

}  // namespace
}  // namespace nurv::testing
