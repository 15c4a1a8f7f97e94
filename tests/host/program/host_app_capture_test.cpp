// The application's window capture against the host's own main window:
// the host gives the window the temporary title, the one capture source of
// that title opens, and the host's title is back before the stream is
// handed out.
#include "app_window_channel.h"
#include "vantle_window.h"

#include "support/async_test.h"
#include "support/capture/capture_streams.h"
#include "support/capture/qt_screen_capture_sources.h"

#include <QTest>

#include <gtest/gtest.h>

namespace nurv::host {
namespace {

TEST(HostAppCaptureTest, TheMainWindowIsCapturedUnderItsTemporaryTitleAndGetsItsTitleBack) {
    VantleWindowPlatform platform;
    platform.tray = std::make_unique<RecordingTrayHost>();
    platform.indicator = std::make_unique<RecordingIndicatorWindow>();
    platform.startup = std::make_unique<RecordingStartupRegistry>();
    VantleWindowSettings settings;
    settings.edition = HostEdition::demo;
    settings.executablePath = QStringLiteral("/opt/nurv/NURV_Demo");
    VantleWindow window(settings, std::move(platform));
    window.EndLoopOnDestroy([] {});
    ASSERT_TRUE(window.Open(mainWindowTitle(HostEdition::demo), QPoint(10, 10), QSize(640, 400)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QtScreenCaptureSources sources;
    CaptureDevices devices;
    devices.channel = &window.channel();
    devices.media = &sources;
    devices.expectedTitle = kDemoMainWindowTitle;
    const RemoteCapture capture = testing::runTask(captureAppWindowStream(devices, "AbCdEfGhIjKlMnOpQrStUvWx"));
    EXPECT_EQ(capture.videoTracks, 1);
    EXPECT_EQ(capture.audioTracks, 0);
    EXPECT_EQ(capture.identity.hwnd, static_cast<std::int64_t>(window.winId()));
    EXPECT_EQ(capture.identity.title, kDemoMainWindowTitle);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(kDemoMainWindowTitle));
    EXPECT_FALSE(window.channel().temporaryTitleActive());
    stopCaptureStream(capture.stream);

    // Under another edition's title the window is not captured, and its
    // title stays as it is.
    devices.expectedTitle = kStableMainWindowTitle;
    EXPECT_THROW(testing::runTask(captureAppWindowStream(devices, "AbCdEfGhIjKlMnOpQrStUvWx")), RemoteProtocolError);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(kDemoMainWindowTitle));
}

}  // namespace
}  // namespace nurv::host
