#pragma once
// Two peers of the real WebRTC stack in one process, as the remote session
// benches join them: the loop turned for a while, candidates and the offer
// and answer crossed in memory, and a window-like frame that moves.

#include "support/remote_webrtc_interfaces.h"
#include "webrtc/native_webrtc_stack.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace nurv::bench {

// Turns the loop for `ms` milliseconds, or until `done` holds.
void turnLoop(int ms, const std::function<bool()>& done = {});

// Hands `from`'s gathered candidates to `to`; `onTrack` hears `from`'s tracks.
void crossCandidates(RemotePeerConnection& from, const std::shared_ptr<RemotePeerConnection>& to,
                     std::function<void(RemoteTrackEvent)> onTrack);

// `host` offers, `controller` answers; both descriptions are applied.
void crossOfferAndAnswer(const std::shared_ptr<RemotePeerConnection>& host,
                         const std::shared_ptr<RemotePeerConnection>& controller);

// The point's peer, the controller's and its renderer, candidates crossed;
// the renderer takes the controller's first video stream.
struct JoinedPeers {
    std::shared_ptr<RemotePeerConnection> host;
    std::shared_ptr<RemotePeerConnection> controller;
    std::shared_ptr<RemoteStreamRenderer> renderer;
};
JoinedPeers joinPeers(host::NativeWebRtcStack& stack);

// The window's frame stream of `width`x`height` added to the point's peer;
// `applied` tells whether its quality parameters were taken.
std::shared_ptr<RemoteFrameStream> sendWindow(host::NativeWebRtcStack& stack, RemotePeerConnection& host, int width,
                                              int height, bool* applied = nullptr);

// Pushes `pattern`'s frames into `frames` one after another, `perSecond` a
// second on the loop, as the window capture pushes the window's, from its
// start until it is stopped (which lets go of the stream) or destroyed.
class FramePump {
public:
    FramePump(std::shared_ptr<RemoteFrameStream> frames, const std::vector<RemoteVideoFrame>& pattern, int perSecond);
    int pushed() const { return pushed_; }
    void stop() {
        timer_.stop();
        frames_.reset();
    }

private:
    std::shared_ptr<RemoteFrameStream> frames_;
    const std::vector<RemoteVideoFrame>& pattern_;
    int pushed_ = 0;
    QTimer timer_;
};

// A frame of bands that move with `step`, so the encoder has work each frame.
RemoteVideoFrame movingFrame(int width, int height, int step);

}  // namespace nurv::bench
