// The primary screen as a local stream of the real WebRTC stack, on an Xvfb
// server of the test's own: its frames have the screen's size; without a
// display the stream cannot open.

#include "support/child_process.h"
#include "support/xvfb_server.h"
#include "webrtc/native_webrtc_stack.h"

#include <gtest/gtest.h>

#include <optional>

namespace nurv::testing {
namespace {

class NativeDesktopCaptureTest : public ::testing::Test {
protected:
    void TearDown() override {
        restoreDisplay();
        xvfb.reset();
    }
    void restoreDisplay() {
        if (previousDisplay.isEmpty()) {
            qunsetenv("DISPLAY");
        } else {
            qputenv("DISPLAY", previousDisplay);
        }
    }

    std::optional<XvfbServer> xvfb;
    QByteArray previousDisplay = qgetenv("DISPLAY");
    host::NativeWebRtcStack stack{host::NativeWebRtcOptions{true}};
};

TEST_F(NativeDesktopCaptureTest, TheScreenStreamCarriesFramesOfTheScreensSize) {
    xvfb.emplace(QStringLiteral("320x200x24"));
    ASSERT_FALSE(xvfb->display().isEmpty()) << "Xvfb is installed by scripts/setup";
    qputenv("DISPLAY", xvfb->display());

    std::shared_ptr<RemoteMediaStream> screen = stack.openDesktopCaptureStream();
    EXPECT_EQ(screen->videoTrackIds().size(), 1u);
    EXPECT_EQ(screen->audioTrackCount(), 0);
    std::shared_ptr<RemoteStreamRenderer> renderer = stack.createRemoteVideoRenderer();
    renderer->setSource(screen);
    // Until the stack has captured a frame of the display, or the server ended.
    ASSERT_TRUE(turnUntilOrEnded(xvfb->process(), [&] { return renderer->latestFrame().has_value(); }));
    EXPECT_EQ(renderer->latestFrame()->width, 320);
    EXPECT_EQ(renderer->latestFrame()->height, 200);
    screen->stopTracks();
    renderer->dispose();
}

TEST_F(NativeDesktopCaptureTest, WithoutADisplayTheScreenStreamDoesNotOpen) {
    qunsetenv("DISPLAY");
    EXPECT_THROW(stack.openDesktopCaptureStream(), std::runtime_error);
}

}  // namespace
}  // namespace nurv::testing
