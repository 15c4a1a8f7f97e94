// Capture sources of this desktop through Qt: shown windows are listed by
// their titles, a request opens a stream of one video track only where the
// source's pixels can be read, and a request that names no source or an
// unknown one is refused.
#include "support/capture/qt_screen_capture_sources.h"
#include "support/async_test.h"
#include "support/capture/capture_streams.h"
#include "support/remote_control_messages.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(QtScreenCaptureSourcesTest, AShownWindowIsListedByTitleAndOpensAsOneVideoTrack) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("karisto_vantle::probe-1"));
    window.resize(320, 200);
    window.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));

    QtScreenCaptureSources sources;
    const std::vector<CaptureSource> windows = testing::runTask(sources.listCaptureSources(CaptureSourceType::window));
    const std::string id = "window:" + std::to_string(static_cast<quint64>(window.winId())) + ":0";
    const auto listed =
        std::find_if(windows.begin(), windows.end(), [&id](const CaptureSource& s) { return s.id == id; });
    ASSERT_NE(listed, windows.end());
    EXPECT_EQ(listed->name, "karisto_vantle::probe-1");
    EXPECT_EQ(listed->type, CaptureSourceType::window);

    const std::shared_ptr<RemoteMediaStream> stream =
        testing::runTask(sources.getDisplayMedia(appWindowMediaConstraints(id, 320, 200)));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->videoTrackIds().size(), 1u);
    EXPECT_EQ(stream->audioTrackCount(), 0);
    stopCaptureStream(stream);
    EXPECT_TRUE(stream->videoTrackIds().empty());

    // A hidden window is no source.
    window.hide();
    const std::vector<CaptureSource> after = testing::runTask(sources.listCaptureSources(CaptureSourceType::window));
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&id](const CaptureSource& s) { return s.id == id; }));
}

TEST(QtScreenCaptureSourcesTest, RequestsWithoutAReadableSourceAreRefused) {
    QtScreenCaptureSources sources;
    const auto failureOf = [&sources](Json constraints) -> std::string {
        try {
            testing::runTask(sources.getDisplayMedia(std::move(constraints)));
            return "";
        } catch (const RemoteProtocolError& error) {
            return error.what();
        }
    };
    EXPECT_EQ(failureOf(Json{{"audio", false}, {"video", true}}), "the capture request names no source");
    EXPECT_EQ(failureOf(desktopMediaConstraints("screen:7:0")), "the capture source could not be read");
    EXPECT_EQ(failureOf(desktopMediaConstraints("window:1:0")), "the capture source could not be read");
}

}  // namespace
}  // namespace nurv
