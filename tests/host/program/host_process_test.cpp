// The built host run as separate processes, as a person starts it twice.

#include "host_process_runs.h"

#include "core/base/json.h"
#include "support/async_test.h"
#include "support/child_process.h"
#include "support/private_network.h"
#include "support/remote_control_messages.h"
#include "support/sqlite3_cli.h"
#include "support/standin_process.h"
#include "support/xvfb_server.h"
#include "x_clipboard.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nurv::host {
namespace {

TEST(HostProcessTest, SecondStartShowsTheFirstWindowAndEndsWithZero) {
    HostCopies copies;
    const QString scope = newScope();
    for (const bool background : {true, false}) {
        QStringList arguments;
        if (background) arguments << QStringLiteral("--background");
        HostRun first(copies.path("NURV_Demo"), arguments, scope);
        ASSERT_TRUE(first.waitForMark("listening")) << first.errors().toStdString();
        if (!background) {
            ASSERT_TRUE(first.waitForMark("first-frame"));
        }
        EXPECT_FALSE(first.seen("brought-to-front"));

        HostRun second(copies.path("NURV_Demo"), {QStringLiteral("--section=cash")}, scope);
        EXPECT_EQ(second.exitCodeAtItsEnd(), std::optional<int>(0)) << second.errors().toStdString();
        EXPECT_FALSE(second.seen("listening"));
        // The first instance's window is visible now, also when it started hidden.
        EXPECT_TRUE(first.waitForMark("brought-to-front"));
        EXPECT_TRUE(first.running());
    }
}

TEST(HostProcessTest, OtherEditionsAndScopesRunBeside) {
    HostCopies copies;
    const QString scope = newScope();
    HostRun demo(copies.path("NURV_Demo"), {QStringLiteral("--background")}, scope);
    ASSERT_TRUE(demo.waitForMark("listening")) << demo.errors().toStdString();
    HostRun cloud(copies.path("NURV"), {QStringLiteral("--background")}, scope);
    EXPECT_TRUE(cloud.waitForMark("listening")) << cloud.errors().toStdString();
    HostRun stable(copies.path("karisto_vantle"), {QStringLiteral("--background")}, scope);
    EXPECT_TRUE(stable.waitForMark("listening")) << stable.errors().toStdString();
    HostRun otherScope(copies.path("NURV_Demo"), {QStringLiteral("--background")}, scope + QStringLiteral("-b"));
    EXPECT_TRUE(otherScope.waitForMark("listening")) << otherScope.errors().toStdString();
    EXPECT_FALSE(demo.seen("brought-to-front"));
}

TEST(HostProcessTest, AScopeOf128CharactersIsNoScope) {
    HostCopies copies;
    // Unscoped names are shared by every unscoped start of this user: the
    // karisto_vantle copy (stable edition) is used by no other test.
    HostRun unscoped(copies.path("karisto_vantle"), {QStringLiteral("--background")}, std::nullopt);
    ASSERT_TRUE(unscoped.waitForMark("listening")) << unscoped.errors().toStdString();
    HostRun scoped127(copies.path("karisto_vantle"), {QStringLiteral("--background")}, QString(127, QLatin1Char('s')));
    EXPECT_TRUE(scoped127.waitForMark("listening")) << scoped127.errors().toStdString();
    HostRun scoped128(copies.path("karisto_vantle"), {}, QString(128, QLatin1Char('s')));
    EXPECT_EQ(scoped128.exitCodeAtItsEnd(), std::optional<int>(0));
    EXPECT_TRUE(unscoped.waitForMark("brought-to-front"));
    EXPECT_FALSE(scoped127.seen("brought-to-front"));
}

TEST(HostProcessTest, CaptureProbeTakesNoLockWindowOrTray) {
    HostCopies copies;
    const QString scope = newScope();
    HostRun first(copies.path("NURV_Demo"), {QStringLiteral("--background")}, scope);
    ASSERT_TRUE(first.waitForMark("listening")) << first.errors().toStdString();
    HostRun probe(copies.path("NURV_Demo"), {QStringLiteral("--remote-desktop-capture-probe")}, scope);
    // The application's probe ends the process with its own code (no
    // desktop to capture without a display), not the second start's 0.
    EXPECT_EQ(probe.exitCodeAtItsEnd(), std::optional<int>(2));
    const QByteArray errors = probe.errors();
    EXPECT_TRUE(errors.contains("\nNURV_REMOTE_DESKTOP_CAPTURE_PROBE_FAILED: RemoteProtocolError: the primary Windows "
                                "desktop is not capturable\n") ||
                errors.startsWith("NURV_REMOTE_DESKTOP_CAPTURE_PROBE_FAILED: RemoteProtocolError: the primary Windows "
                                  "desktop is not capturable\n"))
        << errors.toStdString();
    EXPECT_FALSE(probe.seen("listening"));
    EXPECT_FALSE(probe.seen("first-frame"));
    EXPECT_FALSE(first.seen("brought-to-front"));

    // Alone, the probe leaves the lock free for a normal start.
    const QString alone = newScope();
    HostRun lonelyProbe(copies.path("NURV_Demo"), {QStringLiteral("--remote-desktop-capture-probe")}, alone);
    HostRun normal(copies.path("NURV_Demo"), {QStringLiteral("--background")}, alone);
    EXPECT_TRUE(normal.waitForMark("listening")) << normal.errors().toStdString();
}

TEST(HostProcessTest, CaptureProbeOnADisplayEndsWithZeroAndWritesNothing) {
    HostCopies copies;
    const testing::XvfbServer xvfb(QStringLiteral("1024x768x24"));
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb is installed by scripts/setup";
    HostRun probe(copies.path("NURV_Demo"), {QStringLiteral("--remote-desktop-capture-probe")}, newScope(),
                  xvfb.display());
    const std::optional<int> code = probe.exitCodeAtItsEnd();
    const QByteArray errors = probe.errors();
    EXPECT_EQ(code, std::optional<int>(0)) << errors.toStdString();
    EXPECT_FALSE(errors.contains("NURV_REMOTE_DESKTOP_CAPTURE_PROBE_FAILED")) << errors.toStdString();
    EXPECT_FALSE(probe.seen("first-frame"));
}

// The built host and the stand-in share a network of the test's own, where
// the stand-in listens on the address the test build has compiled in
// (127.0.0.1:9); the cashier signs in by typing into the host's window.
TEST(HostProcessTest, ACashierSignsInOnTheRealHostAgainstTheStandin) {
    StandinNetworkAndDisplay world;
    if (!world.network.ready()) GTEST_SKIP() << "a network namespace of the test's own needs root";
    ASSERT_TRUE(world.start());
    const testing::PrivateNetwork& network = world.network;
    const testing::StandinProcess& standin = world.standin;
    const testing::XvfbServer& xvfb = world.xvfb;
    HostCopies copies;
    HostRun host(copies.path("NURV_Demo"), {}, newScope(), xvfb.display(), &network);
    EXPECT_TRUE(signInByTyping(xvfb.display(), host, standin, QStringLiteral("kassir"), QStringLiteral("velo-kassa")));
}

// The super-administrator's controller (python3-aiortc over the stand-in's
// paths, inside `network`) on one session of `scope` ("window" or
// "desktop"): its one report line, or why there is none. `whileWaiting`
// runs until the controller has answered or ended; the host's end ends it.
::testing::AssertionResult runController(const testing::PrivateNetwork& network, const HostRun& host,
                                         const QString& scope, Json& report,
                                         const std::function<void()>& whileWaiting = {},
                                         const std::vector<RemoteInputCommand>& commands = {
                                             RemotePointerInput(RemotePointerAction::down, NormalizedPoint(0.5, 0.5),
                                                                RemotePointerButton::primary)}) {
    Json messages = Json::array();
    std::int64_t sequence = 0;
    for (const RemoteInputCommand& command : commands)
        messages.push_back(Json::parse(encodeControlMessage(command, ++sequence, std::string(36, 'a'))));
    QProcess controller;
    controller.setProcessChannelMode(QProcess::SeparateChannels);
    controller.start(network.launcher(),
                     network.launcherArguments(QStringLiteral("/usr/bin/python3"),
                                               {QStringLiteral(NURV_STANDIN_CONTROLLER),
                                                QStringLiteral("http://127.0.0.1:9"), QStringLiteral("super"),
                                                QStringLiteral("velo-super"), QString::fromStdString(messages.dump()),
                                                QStringLiteral("5"), scope, testing::PrivateNetwork::address()}));
    if (!testing::waitUntilStarted(controller))
        return ::testing::AssertionFailure() << "python3-aiortc is installed by scripts/setup";
    if (whileWaiting) whileWaiting();
    // Until it reports or ends: the point computer's heartbeat and request
    // poll run on their own timers. A host that ends ends the wait.
    if (!testing::turnUntilOrEnded(controller, [&] { return controller.canReadLine() || !host.running(); }) ||
        !controller.canReadLine()) {
        testing::endChild(controller);
        return ::testing::AssertionFailure() << controller.readAllStandardError().toStdString();
    }
    report = Json::parse(controller.readLine().toStdString());
    // It ends the session once it has reported.
    testing::waitUntilEnded(controller);
    return ::testing::AssertionSuccess();
}

// The size of the host's main window on `display`.
std::pair<int, int> windowSize(const QByteArray& display, qint64 processId) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    tool.setProcessEnvironment(environment);
    tool.start(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
         QStringLiteral("--pid"), QString::number(processId), QStringLiteral("--name"), QStringLiteral("^NURV"),
         QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")});
    testing::waitUntilEnded(tool);
    int width = 0;
    int height = 0;
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
        if (line.startsWith("WIDTH=")) width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
    }
    return {width, height};
}

// The built host and the stand-in share a network of the test's own, where
// the stand-in listens on the address the test build has compiled in
// (127.0.0.1:9). The cashier, who has answered the tour offer of a first
// sign-in before, signs in by typing into the host's window and allows the
// super-administrator's window session in the host's consent dialog; the
// point computer opted in to unattended desktop access takes the desktop
// session itself. The controller receives frames of the window and of the
// X display at their sizes; in the window it clicks into the rentals
// search field and types a text, which the field then holds (in the window
// and in the cashier's stored search), and on the desktop it clicks; the
// stand-in holds the audit rows of the commands from the point computer.
// The display has no window manager: only the program itself gives its
// window the focus back once the consent dialog has closed.
TEST(HostProcessTest, TheRealHostSharesItsWindowAndItsDesktopWithAControllerThroughTheStandin) {
    StandinNetworkAndDisplay world;
    if (!world.network.ready()) GTEST_SKIP() << "a network namespace of the test's own needs root";
    ASSERT_TRUE(world.start());
    const testing::PrivateNetwork& network = world.network;
    const testing::StandinProcess& standin = world.standin;
    const testing::XvfbServer& xvfb = world.xvfb;
    HostCopies copies;
    HostRun host(copies.path("NURV_Demo"), {}, newScope(), xvfb.display(), &network,
                 {QStringLiteral("KARISTO_REMOTE_DESKTOP_UNATTENDED=1")}, "kassir");
    ASSERT_TRUE(signInByTyping(xvfb.display(), host, standin, QStringLiteral("kassir"), QStringLiteral("velo-kassa")));

    QProcess consent;
    const auto allow = [&] { allowOnceTheConsentShows(consent, xvfb.display(), host); };
    // A full click into the rentals list's search field, then a text.
    const NormalizedPoint searchField = rentalsSearchField();
    const std::vector<RemoteInputCommand> clickAndText = {
        RemotePointerInput(RemotePointerAction::move, searchField),
        RemotePointerInput(RemotePointerAction::down, searchField, RemotePointerButton::primary),
        RemotePointerInput(RemotePointerAction::up, searchField, RemotePointerButton::primary),
        RemoteTextInput("Petrov")};
    Json window;
    ASSERT_TRUE(runController(network, host, QStringLiteral("window"), window, allow, clickAndText))
        << host.errors().toStdString() << host.debugLog().toStdString();
    EXPECT_EQ(consent.state(), QProcess::NotRunning);
    const auto [windowWidth, windowHeight] = windowSize(xvfb.display(), host.processId());
    EXPECT_EQ(windowWidth, 1280);
    EXPECT_EQ(windowHeight, 720);
    EXPECT_EQ(window.value("frames", 0), 5);
    EXPECT_EQ(window.value("width", 0), windowWidth) << window.dump();
    EXPECT_EQ(window.value("height", 0), windowHeight) << window.dump();
    ASSERT_TRUE(window.contains("audit") && window.at("audit").is_array());
    int audited = 0;
    for (const Json& row : window.at("audit")) audited += row.value("action_count", 0);
    EXPECT_EQ(audited, 4) << window.dump();
    if (consent.state() != QProcess::NotRunning) consent.kill();
    testing::waitUntilEnded(consent);
    std::string searched;
    const auto stored = [&] {
        searched = storedRentalsSearch(host);
        return searched == "Petrov";
    };
    EXPECT_TRUE(testing::spinUntilOrEnded(stored, [&] { return !host.running(); }))
        << "the rentals search holds \"" << searched << "\"\n"
        << host.debugLog().toStdString();
    // In the window, after the session: the field the click focused still
    // has the keyboard and holds the text, as a person copying it sees.
    ASSERT_TRUE(xdotool(xvfb.display(),
                        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(host.processId()), QStringLiteral("windowfocus"),
                         QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
    std::optional<std::string> copied;
    const auto copiedText = [&] {
        copied = clipboardText(xvfb.display(), [&] { return !host.running(); });
        return copied == std::optional<std::string>("Petrov");
    };
    EXPECT_TRUE(testing::spinUntilOrEnded(copiedText, [&] { return !host.running(); }))
        << "the focused field holds \"" << copied.value_or("(nothing copied)") << "\"";

    Json desktop;
    ASSERT_TRUE(runController(network, host, QStringLiteral("desktop"), desktop))
        << host.errors().toStdString() << host.debugLog().toStdString();
    EXPECT_EQ(desktop.value("width", 0), 1280);
    EXPECT_EQ(desktop.value("height", 0), 800);
    EXPECT_EQ(desktop.value("frames", 0), 5);
    ASSERT_TRUE(desktop.contains("audit") && desktop.at("audit").is_array() && !desktop.at("audit").empty());
    EXPECT_EQ(desktop.at("audit").at(0).value("action_count", 0), 1) << desktop.dump();
}

}  // namespace
}  // namespace nurv::host
