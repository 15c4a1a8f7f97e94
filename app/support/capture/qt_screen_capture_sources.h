#pragma once
// Capture sources of this desktop through Qt: each screen ("screen:<n>:0")
// and each top-level window ("window:<id>:0", named by its title). A
// request grabs one frame of the source and hands out a stream that carries
// no frames: it only proves that the desktop lets this process read the
// source's pixels, which is all the desktop capture probe asks (the probe
// runs without the WebRTC stack). Sessions capture through the stack's
// sources (stack_capture_sources.h).

#include "support/capture/display_media.h"

class QWindow;

namespace nurv {

class QtScreenCaptureSources final : public DisplayMediaSources {
public:
    QCoro::Task<std::vector<CaptureSource>> listCaptureSources(CaptureSourceType type) override;
    QCoro::Task<std::shared_ptr<RemoteMediaStream>> getDisplayMedia(Json constraints) override;
};

// The screens or the visible top-level windows of this desktop.
std::vector<CaptureSource> listDesktopCaptureSources(CaptureSourceType type);
// The source the constraints name ("video"."deviceId"."exact");
// RemoteProtocolError when they name none.
std::string requestedCaptureSourceId(const Json& constraints);
// The visible top-level window of a "window:" source id; none otherwise.
QWindow* captureSourceWindow(const std::string& sourceId);

// The sources captures use: the installed WebRTC stack's; none when the
// host handed in no stack.
std::shared_ptr<DisplayMediaSources> displayMediaSources();

}  // namespace nurv
