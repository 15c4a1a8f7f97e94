// The local video source gives the encoder the frames it asks for: without
// wants every frame whole; with fewer pixels wanted, smaller frames of the
// same shape; with a lower frame rate wanted, only as many frames as that
// rate allows. The library's clock is the test's own.

#include "webrtc/native_frame_source.h"

#include <api/video/video_frame.h>
#include <rtc_base/time_utils.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace nurv::testing {
namespace {

class SteppedClock final : public rtc::ClockInterface {
public:
    std::int64_t TimeNanos() const override { return nanos; }
    std::int64_t nanos = 1'000'000'000;
};

class FrameSizes final : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
public:
    void OnFrame(const webrtc::VideoFrame& frame) override { sizes.push_back({frame.width(), frame.height()}); }
    std::vector<std::pair<int, int>> sizes;
};

struct WantsCase {
    const char* name;
    int maxPixels;
    int maxFramesPerSecond;
    int fewestFrames;
    int mostFrames;
    bool smaller;
};

void PrintTo(const WantsCase& wanted, std::ostream* out) { *out << wanted.name; }

class NativeFrameSourceTest : public ::testing::TestWithParam<WantsCase> {
protected:
    void SetUp() override { previous_ = rtc::SetClockForTesting(&clock); }
    void TearDown() override { rtc::SetClockForTesting(previous_); }

    SteppedClock clock;

private:
    rtc::ClockInterface* previous_ = nullptr;
};

RemoteVideoFrame greyFrame(int width, int height) {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4, 0x80);
    return RemoteVideoFrame{width, height, width * 4, std::move(pixels)};
}

TEST_P(NativeFrameSourceTest, TheEncoderGetsTheSizeAndRateItWants) {
    const WantsCase& wanted = GetParam();
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    auto source = rtc::make_ref_counted<host::NativeFrameSource>();
    FrameSizes sink;
    rtc::VideoSinkWants wants;
    wants.max_pixel_count = wanted.maxPixels;
    wants.max_framerate_fps = wanted.maxFramesPerSecond;
    static_cast<rtc::VideoSourceInterface<webrtc::VideoFrame>&>(*source).AddOrUpdateSink(&sink, wants);

    // Twenty frames a second for one second.
    const RemoteVideoFrame frame = greyFrame(kWidth, kHeight);
    for (int i = 0; i < 20; ++i) {
        source->deliver(frame);
        clock.nanos += 50'000'000;
    }
    static_cast<rtc::VideoSourceInterface<webrtc::VideoFrame>&>(*source).RemoveSink(&sink);

    EXPECT_GE(static_cast<int>(sink.sizes.size()), wanted.fewestFrames);
    EXPECT_LE(static_cast<int>(sink.sizes.size()), wanted.mostFrames);
    for (const auto& [width, height] : sink.sizes) {
        EXPECT_LE(width * height, wanted.maxPixels);
        EXPECT_EQ(width * kHeight, height * kWidth) << width << "x" << height;
        if (wanted.smaller) {
            EXPECT_LT(width, kWidth);
        } else {
            EXPECT_EQ(width, kWidth);
        }
    }
}

constexpr int kAny = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(Wants, NativeFrameSourceTest,
                         ::testing::Values(WantsCase{"Nothing", kAny, kAny, 20, 20, false},
                                           WantsCase{"HalfThePixels", 800 * 600 / 2, kAny, 20, 20, true},
                                           WantsCase{"FiveFramesASecond", kAny, 5, 4, 6, false},
                                           WantsCase{"Both", 800 * 600 / 2, 5, 4, 6, true}),
                         [](const ::testing::TestParamInfo<WantsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
