// The application's window capture against the host's own main window:
// the host gives the window the temporary title, the one capture source of
// that title opens, and the host's title is back before the stream is
// handed out. A session's capture of that window is a stream of the real
// WebRTC stack, which its peer connection takes and which is fed with the
// window's frames.
#include "app_window_channel.h"
#include "demo_window_parts.h"
#include "vantle_window.h"

#include "support/async_test.h"
#include "support/capture/capture_streams.h"
#include "support/capture/qt_screen_capture_sources.h"
#include "support/host_requests/remote_host_platform.h"
#include "support/peer/remote_ice_config.h"
#include "webrtc/native_webrtc_stack.h"

#include <QTest>

#include <gtest/gtest.h>

namespace nurv::host {
namespace {

TEST(HostAppCaptureTest, TheMainWindowIsCapturedUnderItsTemporaryTitleAndGetsItsTitleBack) {
    VantleWindow window(demoSettings(), recordingPlatform());
    window.EndLoopOnDestroy([] {});
    ASSERT_TRUE(window.Open(mainWindowTitle(HostEdition::demo), QPoint(10, 10), QSize(640, 400)));
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));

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

TEST(HostAppCaptureTest, ASessionsWindowCaptureIsAStreamOfTheStackFedWithTheWindowsFrames) {
    VantleWindow window(demoSettings(), recordingPlatform());
    window.EndLoopOnDestroy([] {});
    // Under the title the running program's edition expects, as in the product.
    ASSERT_TRUE(window.Open(QString::fromStdString(expectedMainWindowTitle()), QPoint(10, 10), QSize(640, 400)));
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));

    auto stack = std::make_shared<NativeWebRtcStack>(NativeWebRtcOptions{true});
    installRemoteWebRtcStack(stack);
    const RemoteHostPlatform platform = hostRemoteSupportPlatform(&window.channel());
    const RemoteCapture capture = testing::runTask(platform.captureAppWindowStream("AbCdEfGhIjKlMnOpQrStUvWx"));
    installRemoteWebRtcStack(nullptr);
    EXPECT_EQ(capture.videoTracks, 1);
    EXPECT_EQ(capture.audioTracks, 0);
    EXPECT_EQ(window.windowTitle().toStdString(), expectedMainWindowTitle());

    const std::shared_ptr<RemotePeerConnection> peer =
        stack->createPeerConnection(peerConnectionConfigFor(Json::array({Json{{"urls", "stun:127.0.0.1:9"}}})).dump());
    EXPECT_NO_THROW(peer->addVideoTrack(capture));

    // The stack's own renderer draws the local track: it sees the window's frames.
    std::shared_ptr<RemoteStreamRenderer> renderer = stack->createRemoteVideoRenderer();
    int frames = 0;
    const int listener = renderer->subscribe([&frames] { ++frames; });
    renderer->setSource(capture.stream);
    ASSERT_TRUE(testing::spinUntil([&] { return frames >= 3; }));
    ASSERT_TRUE(renderer->latestFrame().has_value());
    EXPECT_EQ(renderer->latestFrame()->width, capture.clientWidth);
    EXPECT_EQ(renderer->latestFrame()->height, capture.clientHeight);
    renderer->unsubscribe(listener);
    renderer->dispose();

    // Stopped, the stream takes no more frames, so its feeder goes.
    stopCaptureStream(capture.stream);
    const auto* stream = dynamic_cast<const RemoteFrameStream*>(capture.stream.get());
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->acceptsFrames());
    peer->close();
}

}  // namespace
}  // namespace nurv::host
