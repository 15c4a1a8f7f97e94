// Remote support on the point computer in the real shell against the fake
// server: a cashier is signed in on the next backend over a database file,
// the poll finds one request, the consent dialog names the controller and
// the time, «Разрешить» posts the acceptance with the employee's token, the
// session starts over a recording peer, the banner shows over the content,
// the controller's commands are audited before they are applied, and
// «Завершить» uploads the audit and ends the session with consent_revoked.
// The dialog alone: only «Разрешить» allows, «Отклонить» refuses, any other
// close is no answer.

#include "support/host_requests/remote_support_host.h"
#include "support/remote_control_messages.h"
#include "support/remote_session_notifier.h"
#include "support/screens/remote/remote_support_screens.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialog_screenshots.h"
#include "new_rental_window_fixture.h"
#include "support/async_test.h"
#include "support/focus_trace.h"
#include "support/screens/remote_support_window_helpers.h"
#include "support/sqlite3_cli.h"
#include "support_sessions/remote_support_fixture.h"

namespace nurv::testing {
namespace {

const std::string kWindowSession = "7e57a0a0-0000-4000-8000-00000000000a";
const std::string kWindowSessionCompact = "7e57a0a000004000800000000000000a";

QCoro::Task<std::shared_ptr<RemoteInputInjector>> boundInjector(std::shared_ptr<RecordingInjector> injector) {
    co_return injector;
}

QCoro::Task<RemoteCapture> windowCapture(std::string) { co_return RemoteCapture{1, 0, 1280, 720, nullptr}; }

class RemoteSupportWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        tours.setGreeted(true);
        RemoteHostPlatform platform;
        platform.bindAppWindowInjector = [injector = injector] { return boundInjector(injector); };
        platform.captureAppWindowStream = windowCapture;
        platform.peerFactory = peers;
        remote = installRemoteSupportHost(*view, std::move(platform));
        const std::string base = "/api/sync/remote-support/sessions/" + kWindowSession;
        server.route("GET", "/api/sync/remote-support/requests", [this](const RecordedRequest&) {
            Json pending = decided ? Json::array() : Json::array({windowRequestJson(kWindowSession, "pending")});
            return FakeResponse::json(
                200, Json{{"pending_requests", pending},
                          {"active_session", decided ? windowRequestJson(kWindowSession, state) : Json(nullptr)}});
        });
        server.route("POST", base + "/decision", [this](const RecordedRequest& request) {
            decided = true;
            state = request.json().value("decision", "") == "accept" ? "active" : "rejected";
            return FakeResponse::json(200, windowRequestJson(kWindowSession, state));
        });
        server.route("GET", base + "/signals", [this](const RecordedRequest&) {
            return FakeResponse::json(200, Json{{"session", windowRequestJson(kWindowSession, state)},
                                                {"signals", Json::array()},
                                                {"next_sequence", 1}});
        });
        server.route("POST", base + "/signals", FakeResponse::json(200, Json::object()));
        server.route("GET", base + "/ice-config", iceConfigAnswer());
        server.route("POST", base + "/actions",
                     [](const RecordedRequest& request) { return auditEventAnswer(request.json()); });
        server.route("POST", base + "/end", [this](const RecordedRequest&) {
            state = "ended";
            return FakeResponse::json(200, windowRequestJson(kWindowSession, state));
        });
    }

    RemoteSessionBanner* banner() const { return remoteBannerOf(*view); }
    std::vector<RecordedRequest> posted(const std::string& tail) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == "POST" &&
                request.path == "/api/sync/remote-support/sessions/" + kWindowSession + tail)
                found.push_back(request);
        }
        return found;
    }

    std::shared_ptr<RecordingInjector> injector = std::make_shared<RecordingInjector>();
    std::shared_ptr<RecordingPeerFactory> peers = std::make_shared<RecordingPeerFactory>();
    std::shared_ptr<RemoteSupportHost> remote;
    bool decided = false;
    std::string state = "pending";
};

TEST_F(RemoteSupportWindowTest, ACashierAllowsARequestAndEndsTheSessionFromTheBanner) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(runUntil([] { return consentDialogShown() != nullptr; })) << view->state().statusMessage();
    RemoteSupportConsentDialog* dialog = consentDialogShown();
    auto* line = dialog->findChild<QLabel*>(QStringLiteral("remote-consent-request"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(),
              QStringLiteral("Иван Петров запрашивает одноразовый доступ к окну NURV на срок до 30 мин."));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Разрешить удалённую поддержку?"));
    const QList<ConsentDisclosureLine*> lines = dialog->findChildren<ConsentDisclosureLine*>();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0]->text(), QStringLiteral("Будет видно только окно NURV, не рабочий стол."));
    EXPECT_EQ(lines[3]->text(), QStringLiteral("Начало, окончание и действия сохраняются в журнале."));
    EXPECT_LE(dialog->findChild<QWidget*>(QStringLiteral("remote-consent-content"))->width(), 520);
    EXPECT_EQ(server.requestCount("/api/sync/remote-support/requests"), 1u);
    const RemoteSupportSession shownRequest = parseRemoteSupportSession(windowRequestJson(kWindowSession, "pending"));
    saveDialogScreenshots(
        [&shownRequest](QWidget* window) {
            return std::unique_ptr<QDialog>(new RemoteSupportConsentDialog(shownRequest, window));
        },
        QStringLiteral("remote_support_consent_dialog"));

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("remote-consent-allow")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return banner() != nullptr; })) << view->state().statusMessage();
    const std::vector<RecordedRequest> decisions = posted("/decision");
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].json(),
              (Json{{"request_id", "remote-decision-yes-" + kWindowSessionCompact}, {"decision", "accept"}}));
    // The employee's token as the server last issued it (a refresh renews it).
    const bool renewed = server.requestCount("/api/auth/refresh") > 0;
    EXPECT_EQ(decisions[0].header("authorization"), renewed ? "Bearer access-2" : "Bearer access-1");
    EXPECT_EQ(decisions[0].header("x-device-id"), "windows-desk-1");
    EXPECT_EQ(banner()->title(), QStringLiteral("Удалённая поддержка: Иван Петров"));

    // The peer is made with the session's ICE servers; the controller's peer
    // connects and opens the control channel.
    const std::shared_ptr<RemoteHostSession> session = remote->currentHostSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(runUntil([&] { return session->phase() == RemoteSessionPhase::waitingForPeer; }))
        << session->statusText();
    ASSERT_EQ(peers->created.size(), 1u);
    EXPECT_NE(peers->created[0].find("stun:127.0.0.1:3478"), std::string::npos) << peers->created[0];
    session->setControlDataChannel(std::make_shared<RecordingDataChannel>());
    session->markHostActiveIfReady();
    ASSERT_EQ(session->phase(), RemoteSessionPhase::active);
    ASSERT_TRUE(runUntil([this] {
        return banner() != nullptr && banner()->status() == QStringLiteral("Суперадмин подключён — управление активно");
    }));
    EXPECT_EQ(statusText(), QStringLiteral("Суперадмин подключён — управление активно"));
    saveShots(QStringLiteral("remote_session_banner"));

    // The controller's 5 pointer and 3 key commands: each is counted in the
    // audit outbox before it reaches the window.
    std::vector<RemoteInputCommand> commands = pointerMovesAndClickAt(NormalizedPoint(0.25, 0.5));
    for (const RemoteKeyAction action : {RemoteKeyAction::down, RemoteKeyAction::up, RemoteKeyAction::down}) {
        commands.emplace_back(RemoteKeyInput(action, RemoteApplicationKey::enter));
    }
    std::int64_t seq = 0;
    for (const RemoteInputCommand& command : commands) {
        runTask(session->handleControlChannelMessage(
            RemoteDataChannelMessage{false, encodeControlMessage(command, ++seq, kWindowSession)}));
    }
    EXPECT_EQ(injector->injected, commands);
    EXPECT_EQ(sqlite3Lines(database->expectedFilePath(),
                           "SELECT action_type || ':' || SUM(action_count) FROM remote_support_audit_outbox "
                           "GROUP BY action_type ORDER BY action_type"),
              (std::vector<std::string>{"keyboard:3", "pointer:5"}));

    QTest::mouseClick(banner()->findChild<QPushButton*>(QStringLiteral("remote-support-target-end")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return session->isOver() && remote->currentHostSession() == nullptr; }));
    EXPECT_EQ(banner(), nullptr);
    EXPECT_EQ(session->endReason(), RemoteSessionEndReason::consentRevoked);
    const std::vector<RecordedRequest> hangups = posted("/signals");
    ASSERT_EQ(hangups.size(), 1u);
    EXPECT_EQ(hangups[0].json().value("signal_type", ""), "hangup");
    EXPECT_EQ(hangups[0].json().value("reason", ""), "consent_revoked");
    const std::vector<RecordedRequest> ends = posted("/end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].json().value("reason", ""), "consent_revoked");
    // The end uploaded the audit first: 8 actions, nothing left behind.
    int uploaded = 0;
    for (const RecordedRequest& upload : posted("/actions")) uploaded += upload.json().value("count", 0);
    EXPECT_EQ(uploaded, 8) << server.requestLog();
    EXPECT_EQ(sqlite3Lines(database->expectedFilePath(), "SELECT COUNT(*) FROM remote_support_audit_outbox"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(injector->releases, 1);
    EXPECT_EQ(peers->peer->closes, 1);
}

// A dialog opened during a session blocks the window the banner lies in:
// the banner then shows at its spot above the dialog in front (a question
// over the dialog included), and its «Завершить» ends the session there.
TEST_F(RemoteSupportWindowTest, TheBannersStopStaysWithinReachWhileDialogsAreOpen) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(runUntil([] { return consentDialogShown() != nullptr; })) << view->state().statusMessage();
    QTest::mouseClick(consentDialogShown()->findChild<QPushButton*>(QStringLiteral("remote-consent-allow")),
                      Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return banner() != nullptr; })) << view->state().statusMessage();
    const std::shared_ptr<RemoteHostSession> session = remote->currentHostSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(runUntil([&] { return session->phase() == RemoteSessionPhase::waitingForPeer; }));
    session->setControlDataChannel(std::make_shared<RecordingDataChannel>());
    session->markHostActiveIfReady();
    ASSERT_EQ(session->phase(), RemoteSessionPhase::active);
    QWidget* window = view->window();
    const QPoint spot = banner()->mapToGlobal(QPoint(0, 0));

    auto* dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(600, 400);
    dialog->open();
    const auto shownAbove = [this](QWidget* inFront) {
        RemoteSessionBanner* shown = banner();
        return shown != nullptr && shown->isVisible() && shown->window()->parentWidget() == inFront;
    };
    ASSERT_TRUE(runUntil([&] { return shownAbove(dialog); }));
    EXPECT_EQ(banner()->mapToGlobal(QPoint(0, 0)), spot);
    EXPECT_EQ(banner()->status(), QStringLiteral("Суперадмин подключён — управление активно"));

    // A question over the dialog takes the banner, and gives it back.
    auto* question = new QDialog(dialog);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    ASSERT_TRUE(runUntil([&] { return shownAbove(question); }));
    question->reject();
    ASSERT_TRUE(runUntil([&] { return shownAbove(dialog); }));

    QTest::mouseClick(banner()->findChild<QPushButton*>(QStringLiteral("remote-support-target-end")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return session->isOver() && remote->currentHostSession() == nullptr; }));
    EXPECT_EQ(session->endReason(), RemoteSessionEndReason::consentRevoked);
    EXPECT_EQ(banner(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    EXPECT_EQ(window->findChildren<QWidget*>(QStringLiteral("remote-session-banner-above-dialog")).size(), 0);
}

// During a session the cashier keeps typing: 3 s of the session's clock
// with its polls, a remote click and the active phase told again, then four
// minutes of the window's periodic refreshes, leave the field she clicked
// into focused, and what she types stays in it.
TEST_F(RemoteSupportWindowTest, AFieldKeepsTheKeyboardWhileASessionRuns) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(runUntil([] { return consentDialogShown() != nullptr; })) << view->state().statusMessage();
    QTest::mouseClick(consentDialogShown()->findChild<QPushButton*>(QStringLiteral("remote-consent-allow")),
                      Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return banner() != nullptr; })) << view->state().statusMessage();
    const std::shared_ptr<RemoteHostSession> session = remote->currentHostSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(runUntil([&] { return session->phase() == RemoteSessionPhase::waitingForPeer; }));
    session->setControlDataChannel(std::make_shared<RecordingDataChannel>());
    session->markHostActiveIfReady();
    ASSERT_TRUE(runUntil([this] {
        return banner() != nullptr && banner()->status() == QStringLiteral("Суперадмин подключён — управление активно");
    }));

    QLineEdit* field = nullptr;
    for (QLineEdit* edit : rentalsScreen()->findChildren<QLineEdit*>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && field == nullptr) field = edit;
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), field);
    const FocusTrace trace(field);

    std::int64_t seq = 0;
    for (const RemoteInputCommand& command : pointerMovesAndClickAt(NormalizedPoint(0.5, 0.5)))
        runTask(session->handleControlChannelMessage(
            RemoteDataChannelMessage{false, encodeControlMessage(command, ++seq, kWindowSession)}));
    const auto runSession = [&](Duration span) {
        const Instant start = clock.now();
        return runUntil([&] {
            session->markHostActiveIfReady();
            return clock.now() - start >= span;
        });
    };
    const auto focusName = [] {
        QWidget* focused = QApplication::focusWidget();
        return focused == nullptr ? std::string("nothing") : focused->objectName().toStdString();
    };
    ASSERT_TRUE(runSession(std::chrono::seconds(3)));
    EXPECT_EQ(session->phase(), RemoteSessionPhase::active) << session->detailText().value_or("");
    ASSERT_EQ(QApplication::focusWidget(), field) << focusName();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Pet"));
    EXPECT_EQ(field->text(), QStringLiteral("Pet"));
    // Then she waits through the window's periodic refreshes (the health
    // probe, the account refresh, the workspace round, the list refresh)
    // and types on.
    for (int minute = 0; minute < 4; ++minute) {
        ASSERT_TRUE(runSession(std::chrono::seconds(60))) << minute;
        ASSERT_EQ(QApplication::focusWidget(), field) << "minute " << minute + 1 << ": " << focusName();
    }
    EXPECT_EQ(session->phase(), RemoteSessionPhase::active) << session->detailText().value_or("");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("rov"));
    EXPECT_EQ(field->text(), QStringLiteral("Petrov"));
    EXPECT_TRUE(field->hasFocus());
    // No other widget had the keyboard meanwhile, not even for a moment.
    EXPECT_EQ(trace.taken(), "");
    QTest::mouseClick(banner()->findChild<QPushButton*>(QStringLiteral("remote-support-target-end")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return session->isOver() && remote->currentHostSession() == nullptr; }));
}

// A session that ends without the cashier's «Завершить» tells her that it
// stopped and why, in words: a command the window refused, a connection
// that did not come back, the super-administrator's side ending it.
TEST_F(RemoteSupportWindowTest, TheCashierIsToldWhyASessionStopped) {
    struct Case {
        const char* name;
        std::function<void(RemoteHostSession&)> end;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"refused command",
         [this](RemoteHostSession& session) {
             injector->result = {false, "the bound Karisto window is not foreground or is no longer valid"};
             runTask(session.handleControlChannelMessage(RemoteDataChannelMessage{
                 false, encodeControlMessage(RemotePointerInput(RemotePointerAction::move, NormalizedPoint(0.5, 0.5)),
                                             1, kWindowSession)}));
         },
         "Удалённый сеанс остановлен: окно NURV не было активным, команда суперадмина отклонена"},
        {"connection lost", [this](RemoteHostSession&) { peers->peer->report(RemotePeerConnectionState::failed); },
         "Удалённый сеанс остановлен: связь с суперадмином прервалась и не восстановилась"},
        {"the other side ended", [this](RemoteHostSession&) { state = "ended"; }, "Удалённая сторона завершила сеанс"},
    };
    ASSERT_NO_FATAL_FAILURE(signIn());
    for (const Case& c : cases) {
        decided = false;
        state = "pending";
        injector->result = {true, std::nullopt};
        peers->peer->state = RemotePeerConnectionState::connected;
        ASSERT_TRUE(runUntil([] { return consentDialogShown() != nullptr; })) << c.name;
        QTest::mouseClick(consentDialogShown()->findChild<QPushButton*>(QStringLiteral("remote-consent-allow")),
                          Qt::LeftButton);
        ASSERT_TRUE(runUntil([this] { return banner() != nullptr; })) << c.name;
        const std::shared_ptr<RemoteHostSession> session = remote->currentHostSession();
        ASSERT_NE(session, nullptr) << c.name;
        ASSERT_TRUE(runUntil([&] { return session->phase() == RemoteSessionPhase::waitingForPeer; })) << c.name;
        session->setControlDataChannel(std::make_shared<RecordingDataChannel>());
        session->markHostActiveIfReady();
        ASSERT_EQ(session->phase(), RemoteSessionPhase::active) << c.name;

        c.end(*session);
        ASSERT_TRUE(runUntil([&] { return session->isOver() && remote->currentHostSession() == nullptr; }))
            << c.name << ": " << session->statusText();
        EXPECT_EQ(banner(), nullptr) << c.name;
        EXPECT_EQ(statusText().toStdString(), c.told) << c.name;
        // The notice over the content shows it, whatever the frame redraws
        // once the banner has gone.
        spinPending();
        const auto* notice = view->findChild<QLabel*>(QStringLiteral("nurv3-status-notice"));
        ASSERT_NE(notice, nullptr) << c.name;
        EXPECT_TRUE(notice->isVisible()) << c.name;
        EXPECT_EQ(notice->text().toStdString(), c.told) << c.name;
    }
}

TEST(RemoteSupportConsentDialogTest, OnlyAllowSaysYesAndEveryOtherCloseIsNoAnswer) {
    struct Case {
        const char* name;
        std::function<void(RemoteSupportConsentDialog*)> close;
        std::optional<bool> expected;
    };
    const std::vector<Case> cases = {
        {"Разрешить",
         [](RemoteSupportConsentDialog* d) {
             QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("remote-consent-allow")), Qt::LeftButton);
         },
         true},
        {"Отклонить",
         [](RemoteSupportConsentDialog* d) {
             QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("remote-consent-refuse")), Qt::LeftButton);
         },
         false},
        {"Escape", [](RemoteSupportConsentDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt},
        {"window closed", [](RemoteSupportConsentDialog* d) { d->close(); }, std::nullopt},
    };
    QWidget window;
    window.resize(900, 600);
    window.show();
    // Another window takes the focus while the dialog is open.
    QWidget other;
    other.resize(300, 200);
    other.show();
    RemoteSupportSession request = parseRemoteSupportSession(windowRequestJson(kWindowSession, "pending"));
    request.controllerName.clear();
    request.activeTtlSeconds = 61;
    for (const Case& c : cases) {
        StartedTask<std::optional<bool>> asked(askRemoteSupportConsent(QPointer<QWidget>(&window), request));
        ASSERT_TRUE(spinUntil([] { return consentDialogShown() != nullptr; })) << c.name;
        RemoteSupportConsentDialog* dialog = consentDialogShown();
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("remote-consent-request"))->text(),
                  QStringLiteral("Суперадминистратор запрашивает одноразовый доступ к окну NURV на срок до 2 мин."));
        other.activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(&other)) << c.name;
        c.close(dialog);
        ASSERT_TRUE(spinUntil([&] { return asked.done(); })) << c.name;
        EXPECT_EQ(asked.result(), c.expected) << c.name;
        // Whatever the answer, the window it was asked over is active again:
        // an allowed session finds it in the foreground.
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; })) << c.name;
    }
}

}  // namespace
}  // namespace nurv::testing
