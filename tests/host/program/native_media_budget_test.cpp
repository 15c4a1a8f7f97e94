// The video encoder of a session follows the cores the process may use: it
// is told fewer than it has, and started anew on the new count when the
// process is moved to other cores mid-session (its codec, callback and rates
// kept), read at most once a second of the injected clock.

#include "webrtc/native_media_budget.h"

#include <api/video/i420_buffer.h>
#include <api/video/video_frame.h>
#include <api/video_codecs/video_codec.h>
#include <modules/video_coding/include/video_error_codes.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace nurv::host {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct EncoderRecord {
    std::vector<int> initCores;
    std::vector<int> initWidths;
    std::vector<webrtc::EncodedImageCallback*> callbacks;
    std::vector<double> rates;
    int encodes = 0;
    int refusedCores = 0;
};

class RecordingEncoder final : public webrtc::VideoEncoder {
public:
    explicit RecordingEncoder(EncoderRecord& record) : record_(record) {}
    int InitEncode(const webrtc::VideoCodec* codec, const Settings& settings) override {
        if (settings.number_of_cores == record_.refusedCores) return WEBRTC_VIDEO_CODEC_ERROR;
        record_.initCores.push_back(settings.number_of_cores);
        record_.initWidths.push_back(codec->width);
        return WEBRTC_VIDEO_CODEC_OK;
    }
    int32_t RegisterEncodeCompleteCallback(webrtc::EncodedImageCallback* callback) override {
        record_.callbacks.push_back(callback);
        return WEBRTC_VIDEO_CODEC_OK;
    }
    int32_t Release() override { return WEBRTC_VIDEO_CODEC_OK; }
    int32_t Encode(const webrtc::VideoFrame&, const std::vector<webrtc::VideoFrameType>*) override {
        ++record_.encodes;
        return WEBRTC_VIDEO_CODEC_OK;
    }
    void SetRates(const RateControlParameters& parameters) override {
        record_.rates.push_back(parameters.framerate_fps);
    }

private:
    EncoderRecord& record_;
};

class NoCallback final : public webrtc::EncodedImageCallback {
public:
    Result OnEncodedImage(const webrtc::EncodedImage&, const webrtc::CodecSpecificInfo*) override {
        return Result(Result::OK);
    }
};

TEST(CoreBoundVideoEncoderTest, TheEncoderFollowsTheCoresTheProcessIsMovedTo) {
    EncoderRecord record;
    int usable = 8;
    steady_clock::time_point now{};
    std::unique_ptr<webrtc::VideoEncoder> encoder = makeCoreBoundVideoEncoder(
        std::make_unique<RecordingEncoder>(record), [&] { return usable; }, [&] { return now; });
    webrtc::VideoCodec codec;
    codec.width = 1280;
    codec.height = 720;
    NoCallback callback;
    ASSERT_EQ(
        encoder->InitEncode(&codec, webrtc::VideoEncoder::Settings(webrtc::VideoEncoder::Capabilities(false), 8, 1200)),
        WEBRTC_VIDEO_CODEC_OK);
    encoder->RegisterEncodeCompleteCallback(&callback);
    encoder->SetRates(webrtc::VideoEncoder::RateControlParameters(webrtc::VideoBitrateAllocation(), 15.0));
    const webrtc::VideoFrame frame =
        webrtc::VideoFrame::Builder().set_video_frame_buffer(webrtc::I420Buffer::Create(2, 2)).build();
    const auto encodeAt = [&](milliseconds at) {
        now = steady_clock::time_point{} + at;
        EXPECT_EQ(encoder->Encode(frame, nullptr), WEBRTC_VIDEO_CODEC_OK);
    };
    EXPECT_EQ(record.initCores, (std::vector<int>{7}));

    // Pinned to two cores: read again only once a second has passed, then
    // the encoder starts anew on one core with what it was given.
    usable = 2;
    encodeAt(milliseconds(500));
    EXPECT_EQ(record.initCores, (std::vector<int>{7}));
    encodeAt(milliseconds(1000));
    EXPECT_EQ(record.initCores, (std::vector<int>{7, 1}));
    EXPECT_EQ(record.initWidths, (std::vector<int>{1280, 1280}));
    EXPECT_EQ(record.callbacks, (std::vector<webrtc::EncodedImageCallback*>{&callback, &callback}));
    EXPECT_EQ(record.rates, (std::vector<double>{15.0, 15.0}));
    encodeAt(milliseconds(2500));
    EXPECT_EQ(record.initCores, (std::vector<int>{7, 1}));

    // A count the encoder refuses leaves it on the one it had.
    usable = 4;
    record.refusedCores = 3;
    encodeAt(milliseconds(3500));
    EXPECT_EQ(record.initCores, (std::vector<int>{7, 1, 1}));
    // Set free again, it takes the cores it is allowed.
    usable = 16;
    encodeAt(milliseconds(4500));
    EXPECT_EQ(record.initCores, (std::vector<int>{7, 1, 1, 8}));
    EXPECT_EQ(record.encodes, 5);
}

}  // namespace
}  // namespace nurv::host
