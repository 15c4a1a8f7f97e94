#include "host_edition.h"
#include "launch_at_startup.h"
#include "platform/instance_lock.h"
#include "vantle_window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include "core/platform/app_window_functions.h"
#include "support/async_test.h"
#include "support/screenshot_path.h"
#include "ui/platform/qt_win32_window_api.h"

namespace nurv::host {
namespace {

// A main window over recording desktop pieces.
struct WindowRig {
    RecordingTrayHost* tray;
    RecordingIndicatorWindow* indicator;
    RecordingWindowSystem* system;
    RecordingStartupRegistry* startup;
    std::unique_ptr<VantleWindow> window;
    int loopEnds = 0;

    explicit WindowRig(HostEdition edition, bool hostFeatures = true, bool trayWorks = true) {
        VantleWindowPlatform platform;
        auto trayHost = std::make_unique<RecordingTrayHost>();
        trayHost->addSucceeds = trayWorks;
        tray = trayHost.get();
        platform.tray = std::move(trayHost);
        auto label = std::make_unique<RecordingIndicatorWindow>();
        indicator = label.get();
        platform.indicator = std::move(label);
        auto windows = std::make_unique<RecordingWindowSystem>();
        system = windows.get();
        platform.system = std::move(windows);
        auto registry = std::make_unique<RecordingStartupRegistry>();
        startup = registry.get();
        platform.startup = std::move(registry);
        VantleWindowSettings settings;
        settings.edition = edition;
        settings.hostFeatures = hostFeatures;
        settings.showWhenFirstFrameReady = hostFeatures;
        settings.executablePath = QStringLiteral("/opt/nurv/karisto_vantle");
        window = std::make_unique<VantleWindow>(settings, std::move(platform));
        window->EndLoopOnDestroy([this] { ++loopEnds; });
        window->Open(mainWindowTitle(edition), QPoint(10, 10), QSize(1280, 720));
    }
};

TEST(HostWindowTest, OpensAtItsOriginAndSizeWithTheEditionsTitle) {
    WindowRig rig(HostEdition::demo);
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_EQ(rig.window->pos(), QPoint(10, 10));
    EXPECT_EQ(rig.window->size(), QSize(1280, 720));
    EXPECT_EQ(rig.window->windowTitle(), QStringLiteral("NURV Демо"));
    EXPECT_TRUE(rig.tray->present());
    EXPECT_EQ(mainWindowTitle(HostEdition::cloud), QStringLiteral("NURV"));
    EXPECT_EQ(mainWindowTitle(HostEdition::stable), QStringLiteral("NURV 2.0 — управление прокатом и сервисом"));
}

TEST(HostWindowTest, TheApplicationFindsTheMainWindowAndItsContentByTheirClasses) {
    WindowRig rig(HostEdition::demo);
    QtWin32WindowApi api;
    const auto handle = static_cast<WindowHandle>(rig.window->winId());
    const std::optional<BoundAppWindow> found =
        findBoundAppWindow(api, currentProcessId(api), handle, mainWindowTitle(HostEdition::demo).toStdString());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->view, QtWin32WindowApi::handleOf(rig.window->channel().contentHost()));
    EXPECT_EQ(found->clientWidth, rig.window->channel().contentHost()->width());
    // Under another edition's title the window is not the application's.
    EXPECT_FALSE(
        findBoundAppWindow(api, currentProcessId(api), handle, mainWindowTitle(HostEdition::stable).toStdString())
            .has_value());
}

TEST(HostWindowTest, CloseHidesStableAndCloudIntoTheTrayWithOneBalloon) {
    for (const HostEdition edition : {HostEdition::stable, HostEdition::cloud}) {
        WindowRig rig(edition);
        rig.window->close();
        EXPECT_FALSE(rig.window->isVisible());
        EXPECT_FALSE(rig.window->ended());
        rig.window->BringToFront();
        EXPECT_TRUE(rig.window->isVisible());
        rig.window->close();
        EXPECT_FALSE(rig.window->isVisible());
        ASSERT_EQ(rig.tray->balloons.size(), 1u);
        EXPECT_EQ(rig.tray->balloons[0].title, QStringLiteral("NURV в фоне"));
        EXPECT_EQ(rig.tray->balloons[0].text,
                  QStringLiteral("NURV продолжает работать. Откройте его двойным щелчком по значку."));
        EXPECT_EQ(rig.loopEnds, 0);
        // The tray's open item shows it again, its exit item ends the program.
        rig.window->HandleTrayMessage(VantleWindow::TrayEvent::open);
        EXPECT_TRUE(rig.window->isVisible());
        rig.tray->onExit();
        EXPECT_TRUE(rig.window->ended());
        EXPECT_FALSE(rig.tray->present());
        EXPECT_EQ(rig.loopEnds, 1);
    }
}

TEST(HostWindowTest, DemoEndsOnCloseAndRemovesTheIcon) {
    WindowRig rig(HostEdition::demo);
    rig.window->close();
    EXPECT_TRUE(rig.window->ended());
    EXPECT_TRUE(rig.window->quitting());
    EXPECT_FALSE(rig.tray->present());
    EXPECT_TRUE(rig.tray->balloons.empty());
    EXPECT_EQ(rig.loopEnds, 1);
}

TEST(HostWindowTest, WithoutATrayTheWindowStaysOpen) {
    WindowRig rig(HostEdition::stable, true, /*trayWorks=*/false);
    rig.window->close();
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_FALSE(rig.window->ended());
    EXPECT_EQ(rig.tray->addCalls, 2);  // at opening and again at the close
    // The exit item is the way out in every edition.
    rig.window->HandleTrayMessage(VantleWindow::TrayEvent::exit);
    EXPECT_TRUE(rig.window->ended());
}

TEST(HostWindowTest, ProbeModeHasNoTrayAndEndsOnClose) {
    WindowRig rig(HostEdition::stable, /*hostFeatures=*/false);
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_EQ(rig.tray->addCalls, 0);
    rig.window->close();
    EXPECT_TRUE(rig.window->ended());
}

TEST(HostWindowTest, IndicatorSitsInsideTheWorkAreaAndItsClickReachesTheApplicationOnce) {
    WindowRig rig(HostEdition::stable);
    rig.system->workArea = QRect(0, 48, 1920, 1032);  // a taskbar at the top
    std::vector<std::string> calls;
    rig.window->channel().setMethodCallHandler(
        [&calls](const std::string& method, const std::string& argument, AppWindowChannel::ResultCallback) {
            calls.push_back(method + " " + argument);
        });
    const std::string show = R"({"controllerName":"Анна"})";
    ASSERT_TRUE(rig.window->channel().HandleWindowChannelCall("showRemoteDesktopIndicator", show).ok);
    ASSERT_TRUE(rig.window->channel().HandleWindowChannelCall("showRemoteDesktopIndicator", show).ok);
    EXPECT_EQ(rig.indicator->creations, 1);
    EXPECT_EQ(rig.indicator->placements, (std::vector<QPoint>{QPoint(12, 58), QPoint(12, 58)}));
    rig.indicator->click();
    EXPECT_EQ(calls, std::vector<std::string>{"remoteDesktopStopRequested null"});
    EXPECT_TRUE(rig.indicator->exists());
    ASSERT_TRUE(rig.window->channel().HandleWindowChannelCall("hideRemoteDesktopIndicator", "null").ok);
    EXPECT_FALSE(rig.indicator->exists());
    // Hiding again does nothing and succeeds.
    EXPECT_TRUE(rig.window->channel().HandleWindowChannelCall("hideRemoteDesktopIndicator", "null").ok);
}

TEST(HostWindowTest, DesktopIndicatorIsSmallOnTopAndLeavesTheFocusAlone) {
    QWidget working;
    working.setObjectName(QStringLiteral("working"));
    working.show();
    working.activateWindow();
    std::unique_ptr<IndicatorWindow> indicator = desktopIndicatorWindow();
    int clicks = 0;
    indicator->onClicked = [&clicks] { ++clicks; };
    ASSERT_TRUE(indicator->showAt(QPoint(12, 10)));
    ASSERT_TRUE(indicator->showAt(QPoint(12, 10)));
    QWidget* label = indicatorWidgetOf(*indicator);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(12, 10, 112, 32));
    EXPECT_TRUE(label->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(label->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(label->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(QApplication::activeWindow(), label);
    // Two shows left one label.
    int labels = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("remoteDesktopIndicator") && top->isVisible()) ++labels;
    EXPECT_EQ(labels, 1);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), QPointF(32, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 10), QPointF(32, 20), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(indicator->exists());

    for (const bool dark : {false, true}) {
        // The label keeps its own white and red in both themes.
        QWidget backdrop;
        backdrop.setStyleSheet(dark ? QStringLiteral("background:#1e1f22;") : QStringLiteral("background:#f4f6f9;"));
        backdrop.resize(136, 52);
        QImage shot(backdrop.size(), QImage::Format_ARGB32);
        backdrop.render(&shot);
        label->render(&shot, QPoint(12, 10), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(QColor(shot.pixel(12 + 56, 10 + 2)), QColor(Qt::white));
        ASSERT_TRUE(shot.save(testing::screenshotPath(dark ? QStringLiteral("remote_desktop_indicator_dark")
                                                           : QStringLiteral("remote_desktop_indicator_light"))));
    }
    indicator->destroy();
    EXPECT_FALSE(indicator->exists());
}

TEST(HostWindowTest, LaunchAtStartupDefaultsWritesAndRefusals) {
    RecordingStartupRegistry registry;
    const QString exe = QStringLiteral("/opt/NURV 2/karisto_vantle");
    EXPECT_TRUE(ReadLaunchAtStartup(HostEdition::stable, &registry).on);
    EXPECT_FALSE(ReadLaunchAtStartup(HostEdition::cloud, &registry).on);
    EXPECT_TRUE(ReadLaunchAtStartup(HostEdition::cloud, &registry).ok);
    EXPECT_FALSE(registry.runEntry.has_value());

    ASSERT_TRUE(ConfigureLaunchAtStartup(HostEdition::stable, &registry, exe));
    EXPECT_TRUE(registry.preference.on);
    EXPECT_EQ(registry.runEntry, QStringLiteral("\"/opt/NURV 2/karisto_vantle\" --background"));
    ASSERT_TRUE(WriteLaunchAtStartup(HostEdition::stable, &registry, false, exe));
    EXPECT_FALSE(registry.runEntry.has_value());
    EXPECT_TRUE(WriteLaunchAtStartup(HostEdition::stable, &registry, false, exe));  // nothing to remove

    RecordingStartupRegistry cloud;
    cloud.runEntry = QStringLiteral("stale");
    ASSERT_TRUE(ConfigureLaunchAtStartup(HostEdition::cloud, &cloud, exe));
    EXPECT_FALSE(cloud.preference.on);
    EXPECT_FALSE(cloud.runEntry.has_value());

    // The demo edition reads off and keeps nothing.
    RecordingStartupRegistry demo;
    EXPECT_FALSE(ReadLaunchAtStartup(HostEdition::demo, &demo).on);
    EXPECT_TRUE(WriteLaunchAtStartup(HostEdition::demo, &demo, true, exe));
    EXPECT_EQ(demo.reads + demo.writes, 0);

    RecordingStartupRegistry broken;
    broken.preference.state = StoredStartupPreference::State::unreadable;
    EXPECT_FALSE(ReadLaunchAtStartup(HostEdition::stable, &broken).ok);
    EXPECT_FALSE(ConfigureLaunchAtStartup(HostEdition::stable, &broken, exe));
    RecordingStartupRegistry refusing;
    refusing.preferenceWriteSucceeds = false;
    refusing.runEntry = QStringLiteral("kept");
    EXPECT_FALSE(WriteLaunchAtStartup(HostEdition::stable, &refusing, false, exe));
    EXPECT_EQ(refusing.runEntry, QStringLiteral("kept"));
}

TEST(HostWindowTest, RunCommandQuotesTheRunningExecutableForTheAutostartEntry) {
    EXPECT_EQ(BuildRunCommand(QStringLiteral("/a/b/NURV_copy")), QStringLiteral("\"/a/b/NURV_copy\" --background"));
    EXPECT_EQ(BuildRunCommand(QStringLiteral("/a/$x\"y`z\\w%/p")),
              QStringLiteral("\"/a/\\\\$x\\\\\"y\\\\`z\\\\\\\\w%%/p\" --background"));
    EXPECT_FALSE(BuildRunCommand(QString()).has_value());
    EXPECT_FALSE(BuildRunCommand(QStringLiteral("relative/exe")).has_value());
    EXPECT_FALSE(BuildRunCommand(QStringLiteral("/a/b\nExec=evil")).has_value());
}

TEST(HostWindowTest, SettingsRegistryKeepsThePreferenceAndTheAutostartEntry) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    std::unique_ptr<StartupRegistry> registry = editionStartupRegistry(HostEdition::stable);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(editionStartupRegistry(HostEdition::demo), nullptr);
    EXPECT_TRUE(ReadLaunchAtStartup(HostEdition::stable, registry.get()).on);
    const QString exe = QStringLiteral("/opt/nurv/karisto_vantle");
    ASSERT_TRUE(WriteLaunchAtStartup(HostEdition::stable, registry.get(), true, exe));
    const QString entry = QDir(config.path()).filePath(QStringLiteral("autostart/NURV Stable.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/nurv/karisto_vantle\" --background\n")))
        << text.toStdString();
    file.close();
    const QString settingsPath = QDir(config.path()).filePath(QStringLiteral("NURV/Stable.conf"));
    EXPECT_EQ(QSettings(settingsPath, QSettings::IniFormat).value(QStringLiteral("LaunchAtStartupEnabled")).toInt(), 1);
    ASSERT_TRUE(WriteLaunchAtStartup(HostEdition::stable, registry.get(), false, exe));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(ReadLaunchAtStartup(HostEdition::stable, registry.get()).on);

    // A value that is not a number cannot be read.
    {
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("LaunchAtStartupEnabled"), QStringLiteral("yes"));
    }
    EXPECT_FALSE(ReadLaunchAtStartup(HostEdition::stable, registry.get()).ok);
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(HostWindowTest, EditionsAndScopedNames) {
    EXPECT_EQ(editionOfFileName(QStringLiteral("NURV_Demo")), HostEdition::demo);
    EXPECT_EQ(editionOfFileName(QStringLiteral("NURV_Demo.exe")), HostEdition::demo);
    EXPECT_EQ(editionOfFileName(QStringLiteral("nurv")), HostEdition::cloud);
    EXPECT_EQ(editionOfFileName(QStringLiteral("NURV.EXE")), HostEdition::cloud);
    EXPECT_EQ(editionOfFileName(QStringLiteral("karisto_vantle")), HostEdition::stable);
    EXPECT_EQ(editionOfFileName(QStringLiteral("NURV_Demo2")), HostEdition::stable);
    const QString base = QString::fromLatin1(kShowExistingWindowBase);
    EXPECT_EQ(ScopedInstanceName(base, HostEdition::demo, QString()), base + QStringLiteral("_NurvDemo"));
    EXPECT_EQ(ScopedInstanceName(base, HostEdition::cloud, QStringLiteral("a")), base + QStringLiteral("_NurvCloud_a"));
    EXPECT_EQ(ScopedInstanceName(base, HostEdition::stable, QString(127, QLatin1Char('s'))),
              base + QLatin1Char('_') + QString(127, QLatin1Char('s')));
    EXPECT_EQ(ScopedInstanceName(base, HostEdition::stable, QString(128, QLatin1Char('s'))), base);
    const HostSwitches both = readHostSwitches(
        {QStringLiteral("x"), QStringLiteral("--background"), QStringLiteral("--remote-desktop-capture-probe")});
    EXPECT_TRUE(both.probe && both.background);
    const HostSwitches none =
        readHostSwitches({QStringLiteral("--Background"), QStringLiteral("--remote-desktop-capture-probe=1")});
    EXPECT_FALSE(none.probe || none.background);
}

TEST(HostWindowTest, TextConversionsRefuseMalformedInput) {
    QString text;
    EXPECT_TRUE(Utf8ToWide("Трансляция", text));
    EXPECT_EQ(text, QStringLiteral("Трансляция"));
    EXPECT_TRUE(Utf8ToWide("", text));
    for (const char* bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
        EXPECT_FALSE(Utf8ToWide(bad, text)) << bad;
    }
    EXPECT_EQ(WideToUtf8(QStringLiteral("NURV Демо")), "NURV Демо");
    EXPECT_EQ(WideToUtf8(QString(QChar(0xD800))), "");
}

TEST(HostWindowTest, InstanceLockIsHeldOnceAndCarriesTheShowRequest) {
    const QString scope = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString lockName = ScopedInstanceName(QString::fromLatin1(kInstanceLockBase), HostEdition::demo, scope);
    const QString showName = ScopedInstanceName(QString::fromLatin1(kShowExistingWindowBase), HostEdition::demo, scope);
    std::unique_ptr<InstanceLock> first = localInstanceLock(lockName, showName);
    ASSERT_EQ(first->acquire(), InstanceLock::Outcome::acquired);
    int shows = 0;
    ASSERT_TRUE(first->listen([&shows] { ++shows; }));

    std::unique_ptr<InstanceLock> second = localInstanceLock(lockName, showName);
    EXPECT_EQ(second->acquire(), InstanceLock::Outcome::heldElsewhere);
    EXPECT_TRUE(second->sendShowRequest());
    EXPECT_TRUE(testing::spinUntil([&shows] { return shows == 1; }));

    // Another edition's names are another lock.
    std::unique_ptr<InstanceLock> cloud =
        localInstanceLock(ScopedInstanceName(QString::fromLatin1(kInstanceLockBase), HostEdition::cloud, scope),
                          ScopedInstanceName(QString::fromLatin1(kShowExistingWindowBase), HostEdition::cloud, scope));
    EXPECT_EQ(cloud->acquire(), InstanceLock::Outcome::acquired);

    // Given up, the lock goes to the next start.
    first->release();
    EXPECT_EQ(second->acquire(), InstanceLock::Outcome::acquired);
    EXPECT_EQ(shows, 1);
}

TEST(HostWindowTest, AShowRequestWithNoHolderListeningWaitsBetweenItsAttempts) {
    const QString scope = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString lockName = ScopedInstanceName(QString::fromLatin1(kInstanceLockBase), HostEdition::demo, scope);
    const QString showName = ScopedInstanceName(QString::fromLatin1(kShowExistingWindowBase), HostEdition::demo, scope);
    std::vector<std::chrono::milliseconds> waits;
    std::unique_ptr<InstanceLock> second =
        localInstanceLock(lockName, showName, [&waits](std::chrono::milliseconds time) { waits.push_back(time); });
    EXPECT_FALSE(second->sendShowRequest());
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(kShowRequestAttempts - 1, kShowRequestRetryWait));
}

TEST(HostWindowTest, ChannelReadsTheStoredPreferenceAndRefusesAnUnreadableOne) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    {
        VantleWindowPlatform platform;
        platform.tray = std::make_unique<RecordingTrayHost>();
        platform.indicator = std::make_unique<RecordingIndicatorWindow>();
        platform.system = std::make_unique<RecordingWindowSystem>();
        VantleWindowSettings settings;
        settings.edition = HostEdition::cloud;
        settings.executablePath = QStringLiteral("/opt/nurv/NURV");
        VantleWindow window(settings, std::move(platform));
        HostWindowChannel& channel = window.channel();
        EXPECT_EQ(channel.HandleWindowChannelCall("getLaunchAtStartup", "null").resultJson, "false");
        ASSERT_TRUE(channel.HandleWindowChannelCall("setLaunchAtStartup", "true").ok);
        EXPECT_EQ(channel.HandleWindowChannelCall("getLaunchAtStartup", "null").resultJson, "true");
        EXPECT_TRUE(QFile::exists(QDir(config.path()).filePath(QStringLiteral("autostart/NURV.desktop"))));
        {
            QSettings stored(QDir(config.path()).filePath(QStringLiteral("NURV/Cloud.conf")), QSettings::IniFormat);
            stored.setValue(QStringLiteral("LaunchAtStartupEnabled"),
                            QStringList{QStringLiteral("1"), QStringLiteral("2")});
        }
        const AppWindowCallResult unreadable = channel.HandleWindowChannelCall("getLaunchAtStartup", "null");
        EXPECT_EQ(unreadable.errorCode, "startup_configuration_failed");
        EXPECT_EQ(channel.HandleWindowChannelCall("configureLaunchAtStartup", "null").errorCode,
                  "startup_configuration_failed");
    }
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace nurv::host
