// The primary screen as a local stream of the real WebRTC stack, on an Xvfb
// server of the test's own: its frames have the screen's size; without a
// display the stream cannot open.

#include "support/async_test.h"
#include "webrtc/native_webrtc_stack.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

class NativeDesktopCaptureTest : public ::testing::Test {
protected:
    void TearDown() override {
        restoreDisplay();
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(10000)) xvfb.kill();
        }
    }
    void restoreDisplay() {
        if (previousDisplay.isEmpty()) {
            qunsetenv("DISPLAY");
        } else {
            qputenv("DISPLAY", previousDisplay);
        }
    }

    QProcess xvfb;
    QByteArray previousDisplay = qgetenv("DISPLAY");
    host::NativeWebRtcStack stack{host::NativeWebRtcOptions{true}};
};

TEST_F(NativeDesktopCaptureTest, TheScreenStreamCarriesFramesOfTheScreensSize) {
    // Xvfb picks a free display and writes its number to our pipe.
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("320x200x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(30000));
    ASSERT_TRUE(spinUntil([this] { return xvfb.canReadLine(); }, std::chrono::seconds(30)));
    qputenv("DISPLAY", ":" + xvfb.readLine().trimmed());

    std::shared_ptr<RemoteMediaStream> screen = stack.openDesktopCaptureStream();
    EXPECT_EQ(screen->videoTrackIds().size(), 1u);
    EXPECT_EQ(screen->audioTrackCount(), 0);
    std::shared_ptr<RemoteStreamRenderer> renderer = stack.createRemoteVideoRenderer();
    renderer->setSource(screen);
    ASSERT_TRUE(spinUntil([&] { return renderer->latestFrame().has_value(); }, std::chrono::seconds(20)));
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
