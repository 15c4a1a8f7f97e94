/*
 * Joins two peer connections of one stack inside a single process and feeds video from one to the
 * other. joinPeers creates them and wires their candidates and the renderer, sendWindow gives the
 * host a video track, and crossOfferAndAnswer then negotiates. Much of this completes in
 * callbacks, so the caller keeps the event loop turning with turnLoop, which also drives
 * FramePump's timer.
 */
#include "remote_peer_pair.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>
#include <string>
#include <vector>

namespace nurv::bench {

// Returns when `done` holds or the time is up, without saying which, so the caller checks its
// condition again. An empty `done` waits the full time; one that already holds returns before any
// event is processed.
void turnLoop(int ms, const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms && !(done && done())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void crossCandidates(RemotePeerConnection& from, const std::shared_ptr<RemotePeerConnection>& to,
                     std::function<void(RemoteTrackEvent)> onTrack) {
    RemotePeerEvents events;
    // Held weakly because the wiring goes both ways: with shared pointers each peer's handlers
    // would keep the other alive, and neither would be freed.
    events.onIceCandidate = [peer = std::weak_ptr<RemotePeerConnection>(to)](RemoteIceCandidate candidate) {
        if (const auto to = peer.lock()) to->addIceCandidate(candidate, [](auto) {});
    };
    events.onConnectionState = [](RemotePeerConnectionState) {};
    events.onTrack = std::move(onTrack);
    events.onDataChannel = [](std::shared_ptr<RemoteDataChannel>) {};
    events.onIceGatheringComplete = [] {};
    from.setEventHandlers(std::move(events));
}

// Passes the offer from host to controller and the answer back. An offer describes the tracks
// present when it is made, so a track meant for this exchange is added beforehand. An error or a
// peer already gone ends the chain without a report; the caller notices only that the connection
// does not come up.
void crossOfferAndAnswer(const std::shared_ptr<RemotePeerConnection>& host,
                         const std::shared_ptr<RemotePeerConnection>& controller) {
    std::weak_ptr<RemotePeerConnection> weakHost = host;
    std::weak_ptr<RemotePeerConnection> weakController = controller;
    host->createOffer("{}", [weakHost, weakController](std::optional<std::string> error, std::string offer) {
        const auto host = weakHost.lock();
        const auto controller = weakController.lock();
        if (error || !host || !controller) return;
        host->setLocalDescription("offer", offer, [](auto) {});
        // The answer is asked for inside this callback because WebRTC can create one only after
        // the remote offer has been applied.
        controller->setRemoteDescription("offer", offer, [weakHost, weakController](std::optional<std::string> failed) {
            const auto controller = weakController.lock();
            if (failed || !controller) return;
            controller->createAnswer(
                "{}", [weakHost, weakController](std::optional<std::string> refused, std::string answer) {
                    const auto host = weakHost.lock();
                    const auto controller = weakController.lock();
                    if (refused || !host || !controller) return;
                    controller->setLocalDescription("answer", answer, [](auto) {});
                    host->setRemoteDescription("answer", answer, [](auto) {});
                });
        });
    });
}

JoinedPeers joinPeers(host::NativeWebRtcStack& stack) {
    // With no ICE servers the peers gather only local candidates, which is enough within one
    // machine.
    const std::string configuration = R"({"iceServers":[],"sdpSemantics":"unified-plan"})";
    JoinedPeers peers{stack.createPeerConnection(configuration), stack.createPeerConnection(configuration),
                      stack.createRemoteVideoRenderer()};
    crossCandidates(*peers.host, peers.controller, [](RemoteTrackEvent) {});
    std::weak_ptr<RemoteStreamRenderer> weakRenderer = peers.renderer;
    crossCandidates(*peers.controller, peers.host, [weakRenderer](RemoteTrackEvent event) {
        const auto renderer = weakRenderer.lock();
        // The check for streams guards front(), as a track can arrive without one. The renderer is
        // held weakly, so the handler does not prolong its life.
        if (renderer && event.trackKind == "video" && !event.streams.empty())
            renderer->setSource(event.streams.front());
    });
    return peers;
}

// Returns the stream whose frames feed the new track; nothing is sent until someone pushes into
// it, such as a FramePump. `applied` may be null when the caller does not need the outcome of the
// quality settings.
std::shared_ptr<RemoteFrameStream> sendWindow(host::NativeWebRtcStack& stack, RemotePeerConnection& host, int width,
                                              int height, bool* applied) {
    std::shared_ptr<RemoteFrameStream> frames = stack.openFrameCaptureStream();
    RemoteCapture capture;
    capture.videoTracks = 1;
    capture.clientWidth = width;
    capture.clientHeight = height;
    capture.stream = frames;
    host.addVideoTrack(capture);
    const bool taken = host.applyVideoQualityParameters();
    if (applied != nullptr) *applied = taken;
    return frames;
}

FramePump::FramePump(std::shared_ptr<RemoteFrameStream> frames, const std::vector<RemoteVideoFrame>& pattern,
                     int perSecond)
    : frames_(std::move(frames)), pattern_(pattern) {
    // Whole milliseconds: 60 per second gives 16 ms, slightly faster than asked, and 30 gives 33
    // ms. `perSecond` must be above zero.
    timer_.setInterval(1000 / perSecond);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Cycles through the pattern, which must not be empty: three frames go out as 0, 1, 2, 0
        // and so on.
        if (frames_) frames_->pushFrame(pattern_[static_cast<std::size_t>(pushed_++) % pattern_.size()]);
    });
    timer_.start();
}

// Fills a tightly packed frame of 4 bytes per pixel whose content shifts with `step`, so that
// neighbouring steps differ. The values wrap at 256, so steps 256 apart give the same picture.
RemoteVideoFrame movingFrame(int width, int height, int step) {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = pixels->data() + (static_cast<std::size_t>(y) * width + x) * 4;
            // For x = 10, y = 4, step = 1 the first three bytes are 17 ^ 4 = 21, 7 * 2 = 14 and 40
            // + 1 = 41.
            pixel[0] = static_cast<std::uint8_t>((x + step * 7) ^ y);
            pixel[1] = static_cast<std::uint8_t>((y + step * 3) * 2);
            pixel[2] = static_cast<std::uint8_t>(x * y + step);
            pixel[3] = 0xff;
        }
    }
    return RemoteVideoFrame{width, height, width * 4, std::move(pixels)};
}

}  // namespace nurv::bench
