#pragma once
// Two peers of the real WebRTC stack in one process, as the remote session
// benches join them: the loop turned for a while, candidates and the offer
// and answer crossed in memory, and a window-like frame that moves.

#include "support/remote_webrtc_interfaces.h"

#include <functional>
#include <memory>

namespace nurv::bench {

// Turns the loop for `ms` milliseconds, or until `done` holds.
void turnLoop(int ms, const std::function<bool()>& done = {});

// Hands `from`'s gathered candidates to `to`; `onTrack` hears `from`'s tracks.
void crossCandidates(RemotePeerConnection& from, const std::shared_ptr<RemotePeerConnection>& to,
                     std::function<void(RemoteTrackEvent)> onTrack);

// `host` offers, `controller` answers; both descriptions are applied.
void crossOfferAndAnswer(const std::shared_ptr<RemotePeerConnection>& host,
                         const std::shared_ptr<RemotePeerConnection>& controller);

// A frame of bands that move with `step`, so the encoder has work each frame.
RemoteVideoFrame movingFrame(int width, int height, int step);

}  // namespace nurv::bench
