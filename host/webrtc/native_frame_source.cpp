#include "webrtc/native_frame_source.h"

#include <api/video/i420_buffer.h>
#include <api/video/video_frame.h>
#include <libyuv/convert.h>
#include <rtc_base/time_utils.h>

namespace nurv::host {

void NativeFrameSource::deliver(const RemoteVideoFrame& frame) {
    if (ended_ || !frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 4 ||
        frame.pixels->size() < static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(frame.height)) {
        return;
    }
    const std::int64_t now = rtc::TimeMicros();
    int width = 0;
    int height = 0;
    int cropWidth = 0;
    int cropHeight = 0;
    int cropX = 0;
    int cropY = 0;
    // The encoder's wants: no frame before its rate allows the next, and no
    // more pixels than it can encode in time.
    if (!AdaptFrame(frame.width, frame.height, now, &width, &height, &cropWidth, &cropHeight, &cropX, &cropY)) return;
    // Only the part the encoder keeps is converted, then scaled to its size.
    const std::uint8_t* kept =
        frame.pixels->data() + static_cast<std::size_t>(cropY) * frame.stride + static_cast<std::size_t>(cropX) * 4;
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(cropWidth, cropHeight);
    libyuv::ARGBToI420(kept, frame.stride, buffer->MutableDataY(), buffer->StrideY(), buffer->MutableDataU(),
                       buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(), cropWidth, cropHeight);
    if (width != cropWidth || height != cropHeight) {
        rtc::scoped_refptr<webrtc::I420Buffer> scaled = webrtc::I420Buffer::Create(width, height);
        scaled->ScaleFrom(*buffer);
        buffer = scaled;
    }
    OnFrame(webrtc::VideoFrame::Builder()
                .set_video_frame_buffer(buffer)
                .set_timestamp_us(now)
                .set_rotation(webrtc::kVideoRotation_0)
                .build());
    ++delivered_;
}

}  // namespace nurv::host
