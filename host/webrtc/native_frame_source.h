#pragma once
// The source of a local video track that the application feeds: each pushed
// 32-bit frame becomes an I420 frame for the encoder, at the size and rate
// the encoder asks for (fewer pixels and frames while it overuses the CPU);
// after the stream stops, frames are dropped.

#include "support/remote_video_renderer.h"

#include <media/base/adapted_video_track_source.h>

#include <atomic>
#include <cstdint>

namespace nurv::host {

class NativeFrameSource : public rtc::AdaptedVideoTrackSource {
public:
    // Any thread; a frame whose size does not fit its pixels is dropped, and
    // so is one that comes sooner than the encoder's frame rate allows.
    void deliver(const RemoteVideoFrame& frame);
    void end() { ended_ = true; }
    // The frames handed on to the track so far.
    std::int64_t delivered() const { return delivered_; }

    SourceState state() const override { return ended_ ? kEnded : kLive; }
    bool remote() const override { return false; }
    bool is_screencast() const override { return true; }
    absl::optional<bool> needs_denoising() const override { return false; }

private:
    std::atomic<bool> ended_{false};
    std::atomic<std::int64_t> delivered_{0};
};

}  // namespace nurv::host
