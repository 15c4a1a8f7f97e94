#pragma once
// Capture sources of this desktop through Qt: each screen ("screen:<n>:0")
// and each top-level window ("window:<id>:0", named by its title). A
// request grabs one frame of the source, so that a stream exists only
// where the desktop really lets this process read its pixels; the stream
// carries one video track and no audio. Used where the host program hands
// in no WebRTC stack (the capture probe among them).

#include "support/capture/display_media.h"

namespace nurv {

class QtScreenCaptureSources final : public DisplayMediaSources {
public:
    QCoro::Task<std::vector<CaptureSource>> listCaptureSources(CaptureSourceType type) override;
    QCoro::Task<std::shared_ptr<RemoteMediaStream>> getDisplayMedia(Json constraints) override;
};

// The sources captures use: the ones installed (the WebRTC stack's, handed
// in by the host) or else the Qt ones.
void installDisplayMediaSources(std::shared_ptr<DisplayMediaSources> sources);
std::shared_ptr<DisplayMediaSources> displayMediaSources();

}  // namespace nurv
