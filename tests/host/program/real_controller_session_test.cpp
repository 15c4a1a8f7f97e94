// A window session of the built host driven by the super-administrator's
// own controller side, everything on the real clock: the host signs the
// cashier in against the stand-in, captures its window and sends it over
// the WebRTC stack; the controller is the application's remote screen
// opening (session request, the wait for consent, the controller session
// on the WebRTC stack, its input handling and its end), run by this test
// executable as a process of its own inside the test's network, where the
// stand-in listens on the address the build has compiled in.

#include "host_process_runs.h"
#include "x_window_close.h"

#include "core/base/exception_text.h"
#include "core/net/api_client.h"
#include "core/net/backend_config.h"
#include "support/async_test.h"
#include "support/child_process.h"
#include "support/controller/remote_controller_opening.h"
#include "support/controller/remote_screen_viewer_state.h"
#include "support/devices/support_devices.h"
#include "support/private_network.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_support_admin_calls.h"
#include "support/standin_process.h"
#include "support/xvfb_server.h"
#include "webrtc/native_webrtc_stack.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSocketNotifier>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv::host {
namespace {

using namespace std::chrono_literals;

// Each wait lasts until what it waits for has happened; this bound only
// ends a wait that something broke, long after a loaded machine's pace.
constexpr auto kEventBound = 120s;

constexpr const char* kTypedSearch = "Petrov";
constexpr const char* kTypedInDialog = "Abc";
// Typed after the cashier's dialog has closed, followed by Shift+Tab and
// Ctrl+A, which must leave it whole.
constexpr const char* kTypedAfterDialog = "Алёна";
// The host's main window, as the controller's video shows it.
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
// The controller's mark once its session is active with the window's frames.
constexpr const char* kActiveMark = "controller-active";

QCoro::Task<std::string> givenText(std::string text) { co_return text; }
QCoro::Task<void> nothingMore() { co_return; }

// The remote screen's layer as the window shows it: its first frame starts
// the screen; its removal disposes of it. The state stays readable here.
class HeldRemoteScreen final : public RemoteScreenPresenter {
public:
    int presentRemoteScreen(std::shared_ptr<RemoteScreenViewerState> screen) override {
        shown = std::move(screen);
        live = true;
        std::weak_ptr<RemoteScreenViewerState> weak = shown;
        QMetaObject::invokeMethod(
            qApp,
            [weak] {
                if (std::shared_ptr<RemoteScreenViewerState> screen = weak.lock()) screen->startAfterFirstFrame();
            },
            Qt::QueuedConnection);
        return 1;
    }
    bool isRemoteScreenShown(int entry) const override { return live && entry == 1; }
    void removeRemoteScreen(int) override {
        live = false;
        if (shown) shown->dispose();
    }

    std::shared_ptr<RemoteScreenViewerState> shown;
    bool live = false;
};

// How many colours the frame holds, counted up to `enough`.
std::size_t coloursOf(const RemoteVideoFrame& frame, std::size_t enough) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < frame.height && colours.size() < enough; ++y) {
        const std::uint8_t* row = frame.pixels->data() + static_cast<std::size_t>(y) * frame.stride;
        for (int x = 0; x < frame.width && colours.size() < enough; ++x) {
            const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 4;
            colours.insert(std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16);
        }
    }
    return colours.size();
}

bool hasWindowFrame(const RemoteScreenViewerState& screen) {
    const std::shared_ptr<RemoteVideoRenderer>& renderer = screen.renderer();
    const std::optional<RemoteVideoFrame> frame = renderer ? renderer->latestFrame() : std::nullopt;
    return frame && frame->width == kWindowWidth && frame->height == kWindowHeight && frame->pixels;
}

// The lines the host's case writes to the controller side's standard input,
// one at a time; an ended input reads as an empty line.
class ControlLines {
public:
    ControlLines() {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) <= 0) {
                ended_ = true;
                notifier_.setEnabled(false);
                return;
            }
            if (byte == '\n') {
                lines_.push_back(partial_);
                partial_.clear();
            } else {
                partial_ += byte;
            }
        });
    }
    // The next line, once it came or the input ended; none when `over`
    // came first.
    std::optional<std::string> next(const std::function<bool()>& over) {
        if (!testing::spinUntilOrEnded([this] { return !lines_.empty() || ended_; }, over)) return std::nullopt;
        if (lines_.empty()) return std::string();
        std::string line = lines_.front();
        lines_.erase(lines_.begin());
        return line;
    }

private:
    QSocketNotifier notifier_{STDIN_FILENO, QSocketNotifier::Read};
    std::vector<std::string> lines_;
    std::string partial_;
    bool ended_ = false;
};

// What the super-administrator's side does once its session is active.
enum class ControllerRoad {
    // Types into the rentals search; a line ends the session from the screen.
    window,
    // Waits for a line saying the cashier opened «Новый прокат», moves the
    // pointer over the dialog, types there (a letter too many, taken back
    // with Backspace) and presses Escape, which asks whether to close the
    // form; at the next line Escape again, which answers «Вернуться» in
    // that second dialog; a line ends the session.
    dialog,
    // Types into the rentals search, then waits for the point computer to
    // end the session, as its window closes.
    windowClosed,
    // Waits for a line saying the cashier opened and closed «Новый прокат»,
    // clicks into the rentals search and types «Алёна» on the Russian
    // layout, then Shift+Tab (Shift let go first, as a quick hand does) and
    // Ctrl+A; a line ends the session.
    afterDialog,
};

// The controller's clicks and texts on the screen, which shows the window
// at its size.
struct ScreenHands {
    RemoteScreenViewerState& screen;
    const RemoteScreenGeometry geometry{{kWindowWidth, kWindowHeight}, {kWindowWidth, kWindowHeight}};

    RemoteScreenPoint pointOf(const NormalizedPoint& where) const {
        return {where.x() * kWindowWidth, where.y() * kWindowHeight};
    }
    void move(const NormalizedPoint& where) { screen.input().pointerMove(pointOf(where), geometry); }
    void click(const NormalizedPoint& where) {
        const RemoteScreenPoint at = pointOf(where);
        screen.input().pointerMove(at, geometry);
        screen.input().pointerDown(1, Qt::LeftButton, at, geometry);
        screen.input().pointerUp(1, at, geometry);
    }
    void type(const std::string& latin) {
        for (const char letter : latin) {
            const bool capital = std::isupper(static_cast<unsigned char>(letter)) != 0;
            screen.input().key(RemoteKeyEventFacts{true, false, Qt::Key_A + (std::toupper(letter) - 'A'),
                                                   capital ? Qt::ShiftModifier : Qt::NoModifier,
                                                   std::string(1, letter)});
        }
    }
    void press(Qt::Key key) {
        for (const bool down : {true, false}) screen.input().key(RemoteKeyEventFacts{down, false, key, {}, {}});
    }
    // Letters of the Russian layout, as Qt reports them: the key is the
    // capital's code.
    void typeRussian(const QString& letters) {
        for (const QChar letter : letters) {
            const int key = letter.toUpper().unicode();
            const std::string text = QString(letter).toStdString();
            for (const bool down : {true, false})
                screen.input().key(RemoteKeyEventFacts{down, false, key, Qt::NoModifier, text});
        }
    }
    void shiftTab() {
        screen.input().key(RemoteKeyEventFacts{true, false, Qt::Key_Shift, Qt::ShiftModifier, {}});
        screen.input().key(RemoteKeyEventFacts{true, false, Qt::Key_Backtab, Qt::ShiftModifier, {}});
        screen.input().key(RemoteKeyEventFacts{false, false, Qt::Key_Shift, Qt::NoModifier, {}});
        screen.input().key(RemoteKeyEventFacts{false, false, Qt::Key_Tab, Qt::NoModifier, {}});
    }
    void controlA() {
        screen.input().key(RemoteKeyEventFacts{true, false, Qt::Key_Control, Qt::ControlModifier, {}});
        screen.input().key(RemoteKeyEventFacts{true, false, Qt::Key_A, Qt::ControlModifier, "\x01"});
        screen.input().key(RemoteKeyEventFacts{false, false, Qt::Key_A, Qt::ControlModifier, "\x01"});
        screen.input().key(RemoteKeyEventFacts{false, false, Qt::Key_Control, Qt::NoModifier, {}});
    }
};

// The super-administrator's side, started by the cases below inside their
// network: signs in as super, opens the remote screen of the one support
// device, and once its session is active with frames of the window goes
// its road.
void runSuperAdministratorsSide(ControllerRoad road) {
    auto stack = std::make_shared<NativeWebRtcStack>();
    installRemoteWebRtcStack(stack);
    Clock& clock = Clock::system();
    const ApiClient::InstallationIdProvider installation = [] { return givenText("controller-side-installation"); };
    ApiClient api(BackendConfig(), installation, clock);
    ApiRequestOptions login;
    login.body = Json{{"login", "super"}, {"password", "velo-super"}};
    const std::string token =
        testing::runTask(api.requestApiJson("POST", "/api/auth/login", login)).value("access_token", std::string());
    ASSERT_FALSE(token.empty());
    const std::vector<SupportDevice> devices = testing::runTask(fetchSupportDevices(api, token));
    ASSERT_EQ(devices.size(), 1u);

    auto presenter = std::make_shared<HeldRemoteScreen>();
    std::vector<std::string> shownFailures;
    RemoteControllerServices services;
    services.clock = &clock;
    services.api = [&api] { return &api; };
    services.account = [] {
        RemoteAccountSnapshot account;
        account.shellMounted = true;
        account.loginGeneration = 1;
        account.userId = "1";
        account.role = "super_admin";
        return account;
    };
    const std::function<QCoro::Task<std::string>()> superToken = [token] { return givenText(token); };
    services.accessToken = superToken;
    services.showOperationError = [&shownFailures](std::string title, std::exception_ptr error) {
        shownFailures.push_back(title + ": " + exceptionText(error));
        return nothingMore();
    };
    services.presenter = [presenter]() -> RemoteScreenPresenter* { return presenter.get(); };
    // The connection as the application starts it.
    services.startConnection = [](std::shared_ptr<RemoteControllerSession> session,
                                  std::shared_ptr<RemoteSignalingClient>) -> QCoro::Task<void> {
        co_await session->startRemoteControllerSession();
    };
    services.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    auto shell = std::make_shared<RemoteControllerShell>(std::move(services));
    testing::StartedTask<void> opening(openRemoteScreen(shell, remoteScreenDeviceFacts(devices.front())));

    const QDeadlineTimer activeBound(kEventBound);
    const auto screenActive = [&] {
        return presenter->shown && presenter->shown->controllerActive() && hasWindowFrame(*presenter->shown);
    };
    ASSERT_TRUE(testing::spinUntilOrEnded(screenActive, [&] { return opening.done() || activeBound.hasExpired(); }))
        << (shownFailures.empty() ? std::string("(no failure shown)") : shownFailures.front());
    RemoteScreenViewerState& screen = *presenter->shown;
    const RemoteVideoFrame frame = *screen.renderer()->latestFrame();
    // The cashier's window, not a flat test colour.
    EXPECT_GE(coloursOf(frame, 64), 64u);
    std::printf("%s %dx%d\n", kActiveMark, frame.width, frame.height);
    std::fflush(stdout);

    const std::shared_ptr<RemoteControllerSession> session = screen.handle()->session();
    const auto over = [&] { return session->isOver(); };
    ControlLines lines;
    ScreenHands hands{screen};
    if (road == ControllerRoad::dialog) {
        ASSERT_EQ(lines.next(over), std::optional<std::string>("dialog"))
            << session->statusText() << " / " << session->detailText().value_or("");
        hands.move(NormalizedPoint(0.5, 0.5));
        hands.type(std::string(kTypedInDialog) + "x");
        hands.press(Qt::Key_Backspace);
        hands.press(Qt::Key_Escape);
        ASSERT_EQ(lines.next(over), std::optional<std::string>("confirm"))
            << session->statusText() << " / " << session->detailText().value_or("");
        hands.press(Qt::Key_Escape);
    } else if (road == ControllerRoad::afterDialog) {
        ASSERT_EQ(lines.next(over), std::optional<std::string>("closed"))
            << session->statusText() << " / " << session->detailText().value_or("");
        hands.click(rentalsSearchField());
        hands.typeRussian(QString::fromUtf8(kTypedAfterDialog));
        hands.shiftTab();
        hands.controlA();
    } else {
        hands.click(rentalsSearchField());
        hands.type(kTypedSearch);
    }

    if (road == ControllerRoad::windowClosed) {
        // The point computer ends the session as its window closes: told,
        // not found lost after the connection's recovery time.
        const QDeadlineTimer endBound(kEventBound);
        ASSERT_TRUE(testing::spinUntilOrEnded(over, [&] { return endBound.hasExpired(); }));
        EXPECT_EQ(session->phase(), RemoteSessionPhase::ended) << session->detailText().value_or("");
        EXPECT_EQ(session->endReason(), RemoteSessionEndReason::consentRevoked) << session->statusText();
    } else {
        ASSERT_TRUE(lines.next(over).has_value())
            << session->statusText() << " / " << session->detailText().value_or("");
        EXPECT_EQ(session->phase(), RemoteSessionPhase::active) << session->detailText().value_or("");
    }
    // «Завершить» of the screen (or its close once the session ended): the
    // controller ends the session and the opening ends it on the server.
    testing::StartedTask<void> closing(screen.closeRemoteScreen());
    const QDeadlineTimer closeBound(kEventBound);
    ASSERT_TRUE(testing::spinUntilOrEnded([&] { return opening.done() && closing.done(); },
                                          [&] { return closeBound.hasExpired(); }));
    if (road != ControllerRoad::windowClosed) {
        EXPECT_EQ(session->endReason(), RemoteSessionEndReason::userFinished) << session->statusText();
    }
    const QDeadlineTimer openingBound(kEventBound);
    ASSERT_TRUE(testing::spinUntilOrEnded([&] { return opening.done(); }, [&] { return openingBound.hasExpired(); }));
    EXPECT_EQ(opening.error(), nullptr);
    EXPECT_TRUE(shownFailures.empty()) << shownFailures.front();
    RemoteSupportAdminCalls calls(api, superToken, clock);
    const RemoteSupportSessionDetail detail =
        testing::runTask(calls.fetchRemoteSessionDetail(session->sessionId(), std::nullopt));
    EXPECT_EQ(detail.session.status, "ended");
    EXPECT_EQ(detail.session.endReason, road == ControllerRoad::windowClosed ? "consent_revoked" : "user_finished");
    shell->detach();
    installRemoteWebRtcStack(nullptr);
}

TEST(RealControllerSideTest, DISABLED_TheSuperAdministratorsSide) {
    runSuperAdministratorsSide(ControllerRoad::window);
}

TEST(RealControllerSideTest, DISABLED_TheSuperAdministratorsSideThroughADialog) {
    runSuperAdministratorsSide(ControllerRoad::dialog);
}

TEST(RealControllerSideTest, DISABLED_TheSuperAdministratorsSideAsTheWindowCloses) {
    runSuperAdministratorsSide(ControllerRoad::windowClosed);
}

TEST(RealControllerSideTest, DISABLED_TheSuperAdministratorsSideAfterADialog) {
    runSuperAdministratorsSide(ControllerRoad::afterDialog);
}

// Until `done`, or the bound, the host or the controller has ended.
bool waitWhileBothRun(const std::function<bool()>& done, const HostRun& host, const QProcess& controller) {
    const QDeadlineTimer bound(kEventBound);
    return testing::spinUntilOrEnded(
        done, [&] { return bound.hasExpired() || !host.running() || controller.state() == QProcess::NotRunning; });
}

// The cashier, who has answered the tour offer of a first sign-in before,
// signs in by typing into the host's window on a display of its own and
// allows the window session in the consent dialog; the controller side of
// the road given runs as a process of its own until its session is active
// with the window's frames at its size.
class RealControllerSessionTest : public ::testing::Test {
protected:
    // False (with the failure recorded) when the session did not become
    // active; skips without a network of the test's own.
    bool startRoad(const char* controllerSide) {
        if (!world.network.ready()) {
            skipped = true;
            return false;
        }
        const ::testing::AssertionResult started = world.start();
        EXPECT_TRUE(started);
        if (!started) return false;
        host.emplace(copies.path("NURV_Demo"), QStringList{}, newScope(), world.xvfb.display(), &world.network,
                     QStringList{}, "kassir");
        const ::testing::AssertionResult signedIn = signInByTyping(
            world.xvfb.display(), *host, world.standin, QStringLiteral("kassir"), QStringLiteral("velo-kassa"));
        EXPECT_TRUE(signedIn);
        if (!signedIn) return false;
        // The point computer is a support device once its heartbeat came.
        const auto reported = [&] {
            const std::vector<std::string> log = world.standin.requestLog();
            return std::find(log.begin(), log.end(), "POST /api/sync/support-heartbeat") != log.end();
        };
        const QDeadlineTimer heartbeatBound(kEventBound);
        if (!testing::spinUntilOrEnded(reported, [&] { return heartbeatBound.hasExpired() || !host->running(); })) {
            ADD_FAILURE() << "no heartbeat: " << host->errors().toStdString();
            return false;
        }
        allowOnceTheConsentShows(consent, world.xvfb.display(), *host);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"GTEST_FILTER", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
            environment.remove(QString::fromLatin1(name));
        controller.setProcessEnvironment(environment);
        controller.setProcessChannelMode(QProcess::SeparateChannels);
        controller.start(
            world.network.launcher(),
            world.network.launcherArguments(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_brief=1"),
                 QStringLiteral("--gtest_filter=RealControllerSideTest.") + QString::fromLatin1(controllerSide)}));
        if (!testing::waitUntilStarted(controller)) {
            ADD_FAILURE() << "the controller side did not start";
            return false;
        }
        const auto sideActive = [&] {
            said += controller.readAllStandardOutput();
            return said.contains(QByteArray(kActiveMark) + ' ' + QByteArray::number(kWindowWidth) + 'x' +
                                 QByteArray::number(kWindowHeight) + '\n');
        };
        if (!waitWhileBothRun(sideActive, *host, controller)) {
            ADD_FAILURE() << sideFailure();
            return false;
        }
        return true;
    }
    void TearDown() override {
        if (consent.state() != QProcess::NotRunning) consent.kill();
        testing::waitUntilEnded(consent);
        if (controller.state() != QProcess::NotRunning) controller.kill();
        testing::waitUntilEnded(controller);
    }

    std::string sideFailure() {
        return said.toStdString() + controller.readAllStandardError().toStdString() +
               (host ? host->debugLog().toStdString() : std::string());
    }
    // Until the controller's typed search is the cashier's stored one.
    void expectTypedSearchStored(const std::string& typed = kTypedSearch) {
        std::string searched;
        const auto stored = [&] {
            searched = storedRentalsSearch(*host);
            return searched == typed;
        };
        EXPECT_TRUE(waitWhileBothRun(stored, *host, controller)) << "the rentals search holds \"" << searched << "\"";
    }
    // The controller side ends the session, and then itself, at a line.
    void endFromTheController() {
        controller.write("\n");
        controller.closeWriteChannel();
        ASSERT_TRUE(testing::waitUntilEnded(controller));
        EXPECT_EQ(controller.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(controller.exitCode(), 0) << sideFailure();
        // The host's session ended with its frames sent, and the host runs on.
        const auto hostEnded = [&] {
            const QByteArray log = host->debugLog();
            return log.contains(": phase ended") && log.contains(": frames sent: ");
        };
        const QDeadlineTimer endBound(kEventBound);
        EXPECT_TRUE(testing::spinUntilOrEnded(hostEnded, [&] { return endBound.hasExpired() || !host->running(); }))
            << host->debugLog().toStdString();
        EXPECT_TRUE(host->running());
    }
    // The cashier clicks the rentals list's «Новый прокат» in the host's
    // window; false when the form did not show.
    bool openNewRentalForm() {
        const QPoint button = newRentalButton();
        const bool clicked =
            xdotool(world.xvfb.display(),
                    {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(host->processId()),
                     QStringLiteral("--name"), QStringLiteral("^NURV Демо$"), QStringLiteral("mousemove"),
                     QStringLiteral("--window"), QStringLiteral("%1"), QString::number(button.x()),
                     QString::number(button.y()), QStringLiteral("click"), QStringLiteral("1")});
        return clicked &&
               waitWhileBothRun([&] { return hostWindowShown(QStringLiteral("Новый прокат")); }, *host, controller);
    }
    // Whether the host has a window titled `title` shown on its display. Both
    // conditions must hold (`--all`: xdotool matches any one by default), and
    // the title's question mark is no pattern sign.
    bool hostWindowShown(const QString& title) {
        QString pattern = title;
        pattern.replace(QStringLiteral("?"), QStringLiteral("\\?"));
        return xdotool(world.xvfb.display(),
                       {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--pid"), QString::number(host->processId()), QStringLiteral("--name"),
                        QStringLiteral("^") + pattern + QStringLiteral("$")});
    }

    StandinNetworkAndDisplay world;
    HostCopies copies;
    std::optional<HostRun> host;
    QProcess consent;
    QProcess controller;
    QByteArray said;
    bool skipped = false;
};

// The controller receives the window's frames at its size, its click and
// text land in the rentals search field (the cashier's stored search holds
// the text while the session runs), and its end ends the session on both
// sides and on the server while the host runs on.
TEST_F(RealControllerSessionTest, TheSuperAdministratorsRemoteScreenDrivesTheRealHostsWindow) {
    if (!startRoad("DISABLED_TheSuperAdministratorsSide")) {
        if (skipped) GTEST_SKIP() << "a network namespace of the test's own needs root";
        return;
    }
    expectTypedSearchStored();
    EXPECT_EQ(consent.state(), QProcess::NotRunning);
    endFromTheController();
}

// The cashier opens «Новый прокат» during the session: the controller's
// pointer, text and keys go to the dialog, the application's active window
// (its Escape opens the form's question, a second dialog, and its next
// Escape answers there), and the session lives on (the point refused none
// of it) until the controller ends it.
TEST_F(RealControllerSessionTest, ADialogOpenedDuringTheSessionTakesTheControllersInput) {
    if (!startRoad("DISABLED_TheSuperAdministratorsSideThroughADialog")) {
        if (skipped) GTEST_SKIP() << "a network namespace of the test's own needs root";
        return;
    }
    ASSERT_TRUE(openNewRentalForm()) << sideFailure();
    controller.write("dialog\n");
    // The controller's Escape in the form asks whether to close it; its
    // second Escape answers in that question's own dialog.
    const QString question = QStringLiteral("Закрыть оформление проката?");
    ASSERT_TRUE(waitWhileBothRun([&] { return hostWindowShown(question); }, *host, controller)) << sideFailure();
    controller.write("confirm\n");
    ASSERT_TRUE(waitWhileBothRun([&] { return !hostWindowShown(question); }, *host, controller)) << sideFailure();
    EXPECT_TRUE(hostWindowShown(QStringLiteral("Новый прокат")));
    endFromTheController();
    EXPECT_FALSE(host->debugLog().contains("input refused")) << host->debugLog().toStdString();
}

// The cashier opens «Новый прокат» and closes it with Escape on a display
// without a window manager: the rentals list's window is active again, so
// the controller's click and typing that follow (Cyrillic, Shift+Tab, and
// Ctrl+A, which stays on the controller's computer) reach it, the search
// holds the whole text, and the point refused nothing.
TEST_F(RealControllerSessionTest, AfterADialogClosedTheControllersTypingArrivesWhole) {
    if (!startRoad("DISABLED_TheSuperAdministratorsSideAfterADialog")) {
        if (skipped) GTEST_SKIP() << "a network namespace of the test's own needs root";
        return;
    }
    ASSERT_TRUE(openNewRentalForm()) << sideFailure();
    // The cashier's own keys on the point computer: Escape asks whether to
    // close the form with the keyboard on «Вернуться»; Tab and Space answer
    // «Закрыть без сохранения» (Enter keeps the input wherever the focus
    // is), and both dialogs close.
    const QString question = QStringLiteral("Закрыть оформление проката?");
    // Each to its own window, focused first: the display moves the keyboard
    // to a window only as the program asks it to, a moment after it shows.
    const auto keysTo = [&](const QString& namePattern, const QStringList& keys) {
        QStringList arguments{QStringLiteral("search"),      QStringLiteral("--sync"),
                              QStringLiteral("--all"),       QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"),       QString::number(host->processId()),
                              QStringLiteral("--name"),      namePattern,
                              QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                              QStringLiteral("%1"),          QStringLiteral("key")};
        return xdotool(world.xvfb.display(), arguments + keys);
    };
    ASSERT_TRUE(keysTo(QStringLiteral("^Новый прокат$"), {QStringLiteral("Escape")}));
    ASSERT_TRUE(waitWhileBothRun([&] { return hostWindowShown(question); }, *host, controller)) << sideFailure();
    ASSERT_TRUE(keysTo(QStringLiteral("^") + question.chopped(1) + QStringLiteral("\\?$"),
                       {QStringLiteral("Tab"), QStringLiteral("space")}));
    ASSERT_TRUE(
        waitWhileBothRun([&] { return !hostWindowShown(question) && !hostWindowShown(QStringLiteral("Новый прокат")); },
                         *host, controller))
        << sideFailure();
    controller.write("closed\n");
    expectTypedSearchStored(kTypedAfterDialog);
    endFromTheController();
    EXPECT_FALSE(host->debugLog().contains("input refused")) << host->debugLog().toStdString();
}

// The cashier closes the window during the session: the program ends the
// session before it goes, so the controller is told at once (not after
// its connection's recovery time) and the server's session is ended by
// the point computer.
TEST_F(RealControllerSessionTest, ClosingTheCashiersWindowEndsTheSessionForBothSides) {
    if (!startRoad("DISABLED_TheSuperAdministratorsSideAsTheWindowCloses")) {
        if (skipped) GTEST_SKIP() << "a network namespace of the test's own needs root";
        return;
    }
    expectTypedSearchStored();
    ASSERT_TRUE(closeWindowAsTheDesktopDoes(world.xvfb.display(), QStringLiteral("NURV Демо")));
    const std::optional<int> hostExit = host->exitCodeAtItsEnd();
    EXPECT_EQ(hostExit, std::optional<int>(0));
    ASSERT_TRUE(testing::waitUntilEnded(controller));
    EXPECT_EQ(controller.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(controller.exitCode(), 0) << sideFailure();
    EXPECT_TRUE(host->debugLog().contains(": phase ended")) << host->debugLog().toStdString();
}

}  // namespace
}  // namespace nurv::host
