#pragma once
// Capture sources of the WebRTC stack the host installed: the same screens
// and windows as this desktop lists through Qt, a window opened as the
// stack's frame stream fed with grabs of that window, the primary screen as
// the stack's own desktop capture. Every stream they hand out is one the
// stack's peer connections take.

#include "support/capture/display_media.h"
#include "support/remote_webrtc_interfaces.h"

#include <memory>

namespace nurv {

// Frames a second a window stream is fed with.
inline constexpr int kWindowCaptureFramesPerSecond = 15;

class StackCaptureSources final : public DisplayMediaSources {
public:
    explicit StackCaptureSources(std::shared_ptr<RemotePeerConnectionFactory> stack);

    QCoro::Task<std::vector<CaptureSource>> listCaptureSources(CaptureSourceType type) override;
    // RemoteProtocolError when the source is gone or its pixels cannot be
    // read; the stack's own error when it cannot open a stream.
    QCoro::Task<std::shared_ptr<RemoteMediaStream>> getDisplayMedia(Json constraints) override;

private:
    std::shared_ptr<RemotePeerConnectionFactory> stack_;
};

}  // namespace nurv
