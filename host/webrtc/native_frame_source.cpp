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
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(frame.width, frame.height);
    libyuv::ARGBToI420(frame.pixels->data(), frame.stride, buffer->MutableDataY(), buffer->StrideY(),
                       buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(),
                       frame.width, frame.height);
    OnFrame(webrtc::VideoFrame::Builder()
                .set_video_frame_buffer(buffer)
                .set_timestamp_us(rtc::TimeMicros())
                .set_rotation(webrtc::kVideoRotation_0)
                .build());
    ++delivered_;
}

}  // namespace nurv::host
