// Remote support on the point computer end to end: the real shell as a
// cashier on the next backend over a database file sits in a main window of
// the host's classes; the poll finds one request, «Разрешить» accepts it,
// and a super-administrator's session on the real WebRTC stack (127.0.0.1
// only) connects to the session the shell started, its signals relayed
// through the fake server's signal paths of both roles. The controller's
// commands are audited, cross the control channel and reach the shell's
// widgets through the window injector; «Завершить» on the banner ends both.

#include "support/screens/remote/remote_support_screens.h"

#include "app_window_channel.h"
#include "support/host_requests/remote_support_host.h"
#include "support/input/app_window_input_injector.h"
#include "support/peer/remote_ice_config.h"
#include "support/remote_control_messages.h"
#include "support/remote_session_notifier.h"
#include "support/remote_signaling_client.h"
#include "ui/platform/qt_win32_window_api.h"
#include "webrtc/native_webrtc_stack.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "new_rental_window_fixture.h"
#include "paced_clock.h"
#include "support/screens/remote_support_window_helpers.h"
#include "support/sqlite3_cli.h"
#include "support_sessions/remote_support_fixture.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

const std::string kLiveSession = "7e57a0a0-0000-4000-8000-00000000000b";
const std::string kLiveSessionCompact = "7e57a0a000004000800000000000000b";
const std::string kDevicePath = "/api/sync/remote-support/sessions/" + kLiveSession;
const std::string kControllerPath = "/api/support/remote-sessions/" + kLiveSession;

// A STUN server on the loopback discard port: nothing answers, and nothing
// leaves the machine.
FakeResponse loopbackIceConfig() {
    return FakeResponse::json(200, Json{{"ice_servers", {Json{{"urls", {"stun:127.0.0.1:9"}}}}}});
}

// The server's store of the session's signals: one sequence for both
// roles, each role reading what the other one posted.
struct ServerSignals {
    std::vector<Json> rows;

    void post(const std::string& sender, const RecordedRequest& request) {
        Json body = request.json();
        Json row{{"sequence", static_cast<std::int64_t>(rows.size()) + 1},
                 {"session_id", kLiveSession},
                 {"sender_type", sender},
                 {"signal_type", body.value("signal_type", "")},
                 {"request_id", body.value("request_id", "")}};
        body.erase("signal_type");
        body.erase("request_id");
        row["payload"] = body;
        rows.push_back(std::move(row));
    }
    Json page(const std::string& reader, const RecordedRequest& request, const Json& session) const {
        const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query());
        const std::int64_t after = query.queryItemValue(QStringLiteral("after_sequence")).toLongLong();
        Json found = Json::array();
        for (const Json& row : rows) {
            if (row.at("sender_type") != reader && row.at("sequence").get<std::int64_t>() > after) found.push_back(row);
        }
        return Json{
            {"session", session}, {"signals", found}, {"next_sequence", static_cast<std::int64_t>(rows.size()) + 1}};
    }
};

bool isInputEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ||
           type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

// Counts the input events the main window is handed and the widget each one
// reaches first (a widget that ignores it passes it to its parent: counted
// once).
class FirstReceiverCounter final : public QObject {
public:
    explicit FirstReceiverCounter(QMainWindow* window) : window_(window) { qApp->installEventFilter(this); }
    ~FirstReceiverCounter() override { qApp->removeEventFilter(this); }

    struct Arrival {
        QEvent::Type type;
        QPointer<QWidget> receiver;
    };
    std::vector<Arrival> arrivals;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!isInputEvent(event->type())) return false;
        if (receiver == window_->windowHandle()) {
            pending_ = true;
        } else if (auto* widget = qobject_cast<QWidget*>(receiver); widget != nullptr && pending_) {
            pending_ = false;
            arrivals.push_back({event->type(), widget});
        }
        return false;
    }

private:
    QMainWindow* window_;
    bool pending_ = false;
};

QCoro::Task<std::shared_ptr<RemoteInputInjector>> bindInjectorTo(QMainWindow* window) {
    co_return bindAppWindowInjector(QtWin32WindowApi::handleOf(window), qtWin32WindowApiLoader(), kDemoMainWindowTitle);
}

RemoteCaptureOperation frameCapture(std::shared_ptr<RemoteFrameStream> frames) {
    return [frames](std::string) -> QCoro::Task<RemoteCapture> {
        return [](RemoteCapture value) -> QCoro::Task<RemoteCapture> {
            co_return value;
        }(RemoteCapture{1, 0, 64, 48, frames});
    };
}

RemoteVideoFrame greyFrame() {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(64 * 48 * 4, std::uint8_t{0x80});
    return RemoteVideoFrame{64, 48, 64 * 4, std::move(pixels)};
}

class RemoteSupportLiveWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        tours.setGreeted(true);
        // The host's main window and its view, with the shell's content in
        // the view as the application mounts it.
        window->setObjectName(QString::fromLatin1(kMainWindowClassName));
        window->setWindowTitle(QString::fromUtf8(kDemoMainWindowTitle));
        content = new QWidget(window.get());
        content->setObjectName(QString::fromLatin1(kViewWindowClassName));
        window->setCentralWidget(content);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        host->setParent(content);
        layout->addWidget(host.get());
        window->resize(1400, 940);
        window->show();

        RemoteHostPlatform platform;
        platform.bindAppWindowInjector = [window = window.get()] { return bindInjectorTo(window); };
        platform.captureAppWindowStream = frameCapture(frames);
        platform.peerFactory = stack;
        remote = installRemoteSupportHost(*view, std::move(platform));

        server.route("GET", "/api/sync/remote-support/requests", [this](const RecordedRequest&) {
            Json pending = decided ? Json::array() : Json::array({windowRequestJson(kLiveSession, "pending")});
            // The session this device holds, while it is live.
            const Json held = state == "active" ? liveSession() : Json(nullptr);
            return FakeResponse::json(200, Json{{"pending_requests", pending}, {"active_session", held}});
        });
        server.route("POST", kDevicePath + "/decision", [this](const RecordedRequest& request) {
            decided = true;
            state = request.json().value("decision", "") == "accept" ? "active" : "rejected";
            return FakeResponse::json(200, liveSession());
        });
        server.route("GET", kDevicePath + "/ice-config", loopbackIceConfig());
        server.route("GET", kControllerPath + "/ice-config", loopbackIceConfig());
        for (const auto& [path, sender] :
             {std::pair{kDevicePath, "device"}, std::pair{kControllerPath, "controller"}}) {
            server.route("POST", path + "/signals", [this, sender](const RecordedRequest& request) {
                relay.post(sender, request);
                return FakeResponse::json(200, Json::object());
            });
            server.route("GET", path + "/signals", [this, sender](const RecordedRequest& request) {
                return FakeResponse::json(200, relay.page(sender, request, liveSession()));
            });
            // The first side to end the session gives its reason.
            server.route("POST", path + "/end", [this](const RecordedRequest& request) {
                if (state != "ended") endReason = request.json().value("reason", "");
                state = "ended";
                return FakeResponse::json(200, liveSession());
            });
        }
        server.route("POST", kDevicePath + "/actions",
                     [](const RecordedRequest& request) { return auditEventAnswer(request.json()); });
    }
    void TearDown() override {
        // A controller still running ends before the shell and the stack go.
        if (controller && !controller->isOver()) {
            StartedTask<void> ending(controller->endHostSessionByUser(RemoteSessionEndReason::userFinished));
            EXPECT_TRUE(paceUntil([&] { return ending.done(); }));
        }
        controller.reset();
        controllerStart.reset();
        NewRentalWindowTest::TearDown();
    }

    // Turns the loop with the fake clock paced to the real one while the
    // WebRTC stack works, until `done` or `ended` (a session's end) holds;
    // the capture sends frames meanwhile.
    bool paceUntil(const std::function<bool()>& done, const std::function<bool()>& ended = {}) {
        PacedClock pace(clock);
        const RemoteVideoFrame frame = greyFrame();
        return pace.until(
            [&] {
                frames->pushFrame(frame);
                return done();
            },
            ended);
    }

    Json liveSession() const {
        Json session = windowRequestJson(kLiveSession, state);
        if (!endReason.empty()) session["end_reason"] = endReason;
        return session;
    }
    RemoteSessionBanner* banner() const { return remoteBannerOf(*view); }
    // The super-administrator's side over the same server and stack.
    void startController() {
        std::shared_ptr<RemoteSignalingClient> client = RemoteSignalingClient::forController(
            view->runtime().services.mainApi.get(), clock, kLiveSession, {"controller-token", {}});
        controller = std::make_shared<RemoteControllerSession>(kLiveSession, client, clock.now() + 2h, clock,
                                                               iceServerProviderOf(client), stack);
        controllerStart = std::make_unique<StartedTask<void>>(controller->startRemoteControllerSession());
    }
    std::vector<Json> posted(const std::string& tail) const {
        std::vector<Json> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == "POST" && request.path == kDevicePath + tail) found.push_back(request.json());
        }
        return found;
    }
    // The normalized point of `widget`'s centre in the view.
    NormalizedPoint centreOf(QWidget* widget) const {
        const QPoint centre = widget->mapTo(content, widget->rect().center());
        return NormalizedPoint(static_cast<double>(centre.x()) / (content->width() - 1),
                               static_cast<double>(centre.y()) / (content->height() - 1));
    }

    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QWidget* content = nullptr;
    std::shared_ptr<host::NativeWebRtcStack> stack =
        std::make_shared<host::NativeWebRtcStack>(host::NativeWebRtcOptions{true});
    std::shared_ptr<RemoteFrameStream> frames = stack->openFrameCaptureStream();
    std::shared_ptr<RemoteSupportHost> remote;
    std::shared_ptr<RemoteControllerSession> controller;
    std::unique_ptr<StartedTask<void>> controllerStart;
    ServerSignals relay;
    bool decided = false;
    std::string state = "pending";
    std::string endReason;
};

TEST_F(RemoteSupportLiveWindowTest, AControllerPeerDrivesTheCashiersWindowUntilTheBannerEndsIt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(runUntil([] { return consentDialogShown() != nullptr; })) << view->state().statusMessage();
    RemoteSupportConsentDialog* dialog = consentDialogShown();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("remote-consent-request"))->text(),
              QStringLiteral("Иван Петров запрашивает одноразовый доступ к окну NURV на срок до 30 мин."));
    EXPECT_EQ(server.requestCount("/api/sync/remote-support/requests"), 1u);

    // The desktop hands the main window the focus back when the dialog
    // goes, as a window manager does (the offscreen platform does not).
    QObject::connect(dialog, &QDialog::finished, window.get(), [this] { window->activateWindow(); });
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("remote-consent-allow")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return banner() != nullptr; })) << view->state().statusMessage();
    std::vector<RecordedRequest> decisions;
    for (const RecordedRequest& request : server.requests())
        if (request.path == kDevicePath + "/decision") decisions.push_back(request);
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].json(),
              (Json{{"request_id", "remote-decision-yes-" + kLiveSessionCompact}, {"decision", "accept"}}));
    // The employee's token as the server last issued it (a refresh renews it).
    const bool renewed = server.requestCount("/api/auth/refresh") > 0;
    EXPECT_EQ(decisions[0].header("authorization"), renewed ? "Bearer access-2" : "Bearer access-1");

    // The shell's session waits for the controller with its peer made; the
    // main window is in front again once the dialog went.
    const std::shared_ptr<RemoteHostSession> session = remote->currentHostSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(paceUntil([&] { return session->phase() == RemoteSessionPhase::waitingForPeer; },
                          [&] { return session->isOver(); }))
        << session->statusText() << " / " << session->detailText().value_or("");

    startController();
    const auto over = [&] { return session->isOver() || controller->isOver(); };
    ASSERT_TRUE(paceUntil(
        [&] {
            return session->phase() == RemoteSessionPhase::active && controller->phase() == RemoteSessionPhase::active;
        },
        over))
        << session->statusText() << " / " << session->detailText().value_or("") << " / " << controller->statusText()
        << " / " << controller->detailText().value_or("");
    ASSERT_TRUE(controllerStart->done());
    ASSERT_TRUE(runUntil([this] {
        return banner() != nullptr && banner()->status() == QStringLiteral("Суперадмин подключён — управление активно");
    }));
    // The signals went through the server: one offer one way, its answer
    // the other, candidates both ways.
    const auto relayed = [this](const std::string& sender, const std::string& kind) {
        return std::count_if(relay.rows.begin(), relay.rows.end(), [&](const Json& row) {
            return row.at("sender_type") == sender && row.at("signal_type") == kind;
        });
    };
    EXPECT_EQ(relayed("controller", "offer"), 1);
    EXPECT_EQ(relayed("device", "answer"), 1);
    // The peers may connect on the first candidates of one side while the
    // other side's are still being posted: those come through all the same.
    EXPECT_TRUE(paceUntil([&] { return relayed("controller", "ice") >= 1 && relayed("device", "ice") >= 1; }, over))
        << relayed("controller", "ice") << " / " << relayed("device", "ice");

    // 5 pointer commands over the banner's title (a click on a label does
    // nothing) and 3 key commands to the focused widget.
    QWidget* target = banner()->findChild<QLabel*>(QStringLiteral("remote-session-banner-title"));
    ASSERT_NE(target, nullptr);
    const NormalizedPoint point = centreOf(target);
    std::vector<RemoteInputCommand> commands = pointerMovesAndClickAt(point);
    for (const RemoteKeyAction action : {RemoteKeyAction::down, RemoteKeyAction::up, RemoteKeyAction::down})
        commands.emplace_back(RemoteKeyInput(action, RemoteApplicationKey::end));
    FirstReceiverCounter counter(window.get());
    for (const RemoteInputCommand& command : commands) runTask(controller->sendControlCommand(command));
    // The clock stands still: the audit's timed upload does not run yet.
    ASSERT_TRUE(spinUntilOrEnded([&] { return counter.arrivals.size() >= 8; }, over))
        << counter.arrivals.size() << " / " << session->statusText() << " / " << session->detailText().value_or("");
    spinPending();
    ASSERT_EQ(counter.arrivals.size(), 8u);
    const std::vector<QEvent::Type> expected = {QEvent::MouseMove,          QEvent::MouseButtonPress, QEvent::MouseMove,
                                                QEvent::MouseButtonRelease, QEvent::MouseMove,        QEvent::KeyPress,
                                                QEvent::KeyRelease,         QEvent::KeyPress};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(counter.arrivals[i].type, expected[i]) << i;
        QWidget* reached = counter.arrivals[i].receiver;
        ASSERT_NE(reached, nullptr) << i;
        EXPECT_TRUE(content->isAncestorOf(reached)) << i << " " << reached->metaObject()->className();
        // The pointer reaches the widget under it.
        if (i < 5) {
            EXPECT_EQ(reached, target) << i << " " << reached->metaObject()->className();
        }
    }
    EXPECT_EQ(session->phase(), RemoteSessionPhase::active);
    EXPECT_EQ(sqlite3Lines(database->expectedFilePath(),
                           "SELECT action_type || ':' || SUM(action_count) FROM remote_support_audit_outbox "
                           "GROUP BY action_type ORDER BY action_type"),
              (std::vector<std::string>{"keyboard:3", "pointer:5"}));

    // «Завершить»: the audit goes up, the controller hears the hangup, the
    // server session ends with consent_revoked, and the key still held is
    // let go.
    QTest::mouseClick(banner()->findChild<QPushButton*>(QStringLiteral("remote-support-target-end")), Qt::LeftButton);
    ASSERT_TRUE(paceUntil([&] { return session->isOver() && remote->currentHostSession() == nullptr; }));
    ASSERT_TRUE(paceUntil([&] { return controller->isOver(); })) << controller->statusText();
    EXPECT_EQ(banner(), nullptr);
    EXPECT_EQ(session->endReason(), RemoteSessionEndReason::consentRevoked);
    EXPECT_EQ(controller->endReason(), RemoteSessionEndReason::consentRevoked) << controller->statusText();
    std::vector<Json> hangups;
    for (const Json& signal : posted("/signals"))
        if (signal.value("signal_type", "") == "hangup") hangups.push_back(signal);
    ASSERT_EQ(hangups.size(), 1u);
    EXPECT_EQ(hangups[0].value("reason", ""), "consent_revoked");
    const std::vector<Json> ends = posted("/end");
    ASSERT_EQ(ends.size(), 1u) << server.requestLog();
    EXPECT_EQ(ends[0].value("reason", ""), "consent_revoked");
    int uploaded = 0;
    for (const Json& upload : posted("/actions")) uploaded += upload.value("count", 0);
    EXPECT_EQ(uploaded, 8) << server.requestLog();
    EXPECT_EQ(sqlite3Lines(database->expectedFilePath(), "SELECT COUNT(*) FROM remote_support_audit_outbox"),
              std::vector<std::string>{"0"});
    ASSERT_EQ(counter.arrivals.size(), 9u);
    EXPECT_EQ(counter.arrivals[8].type, QEvent::KeyRelease);
}

// Remote clicks on three sections in a row: each switch rebuilds the frame
// inside the view, and the window stays bound and in front for the next.
TEST_F(RemoteSupportLiveWindowTest, ClicksAfterSectionSwitchesStillAct) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(runUntil([] { return consentDialogShown() != nullptr; })) << view->state().statusMessage();
    RemoteSupportConsentDialog* dialog = consentDialogShown();
    QObject::connect(dialog, &QDialog::finished, window.get(), [this] { window->activateWindow(); });
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("remote-consent-allow")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return banner() != nullptr; })) << view->state().statusMessage();
    const std::shared_ptr<RemoteHostSession> session = remote->currentHostSession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(paceUntil([&] { return session->phase() == RemoteSessionPhase::waitingForPeer; },
                          [&] { return session->isOver(); }));
    startController();
    const auto over = [&] { return session->isOver() || controller->isOver(); };
    ASSERT_TRUE(paceUntil(
        [&] {
            return session->phase() == RemoteSessionPhase::active && controller->phase() == RemoteSessionPhase::active;
        },
        over));
    for (const char* name : {"nurv3-nav-grp_cash", "nurv3-nav-grp_rental", "nurv3-nav-grp_cash"}) {
        QWidget* entry = nullptr;
        ASSERT_TRUE(runUntil([&] {
            entry = view->findChild<QPushButton*>(QString::fromLatin1(name));
            return entry != nullptr && entry->isVisible();
        })) << name;
        for (const RemoteInputCommand& command : pointerMovesAndClickAt(centreOf(entry)))
            runTask(controller->sendControlCommand(command));
        ASSERT_TRUE(paceUntil(
            [&] {
                auto* now = view->findChild<QPushButton*>(QString::fromLatin1(name));
                return now != nullptr && now->isChecked();
            },
            over))
            << name << " " << session->statusText() << " / " << session->detailText().value_or("");
    }
    EXPECT_EQ(session->phase(), RemoteSessionPhase::active) << session->detailText().value_or("");
}

}  // namespace
}  // namespace nurv::testing
