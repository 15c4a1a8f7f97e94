#pragma once
// What a remote support session needs of the WebRTC stack: peer connection,
// data channel, media streams and the remote video renderer. Only standard
// types cross these interfaces, since the host program implements them and
// hands them to the application module at the entry.

#include "support/remote_video_renderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// A media stream of the WebRTC stack: a local capture or one the remote
// side sends.
class RemoteMediaStream {
public:
    virtual ~RemoteMediaStream() = default;
    virtual std::string streamId() const = 0;
    virtual int audioTrackCount() const = 0;
    virtual std::vector<std::string> videoTrackIds() const = 0;
    // Stops every track of the stream; stopping twice does nothing.
    virtual void stopTracks() = 0;
    // The frames a local stream's video track has taken so far, for the
    // session's log; a stream that does not count says 0.
    virtual std::int64_t framesTaken() const { return 0; }
};

// A local stream that the application feeds with frames of its own window.
class RemoteFrameStream : public RemoteMediaStream {
public:
    // Any thread; the stack copies what it needs.
    virtual void pushFrame(const RemoteVideoFrame& frame) = 0;
    // False once the stream's tracks stopped: a feeder stops feeding.
    virtual bool acceptsFrames() const = 0;
};

// What the window channel reports about the main window.
struct WindowIdentity {
    std::int64_t hwnd = 0;
    std::int64_t pid = 0;
    std::string title;
    std::int64_t clientWidth = 0;
    std::int64_t clientHeight = 0;
    bool operator==(const WindowIdentity&) const = default;
};

// A captured stream: its tracks, the client size of what it shows and the
// identity of the window it belongs to.
struct RemoteCapture {
    int videoTracks = 0;
    int audioTracks = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    std::shared_ptr<RemoteMediaStream> stream;  // the stack's stream object
    WindowIdentity identity;
};

// One message of the control data channel.
struct RemoteDataChannelMessage {
    bool binary = false;
    std::string text;
};

enum class RemoteDataChannelState { connecting, open, closing, closed };

// What a data channel tells its session; the stack calls these on the
// application's event loop.
struct RemoteDataChannelEvents {
    std::function<void(RemoteDataChannelState)> onState;
    std::function<void(RemoteDataChannelMessage)> onMessage;
};

// How a data channel is asked for.
struct DataChannelOptions {
    std::string label;
    bool ordered = true;
    std::optional<int> maxRetransmits;     // none: no limit
    std::optional<int> maxPacketLifeTime;  // milliseconds; none: no limit
    bool negotiated = false;
    std::string protocol;
};

class RemoteDataChannel {
public:
    virtual ~RemoteDataChannel() = default;
    virtual std::string label() const = 0;
    virtual RemoteDataChannelState state() const = 0;
    virtual bool isOpen() const = 0;
    virtual void sendText(const std::string& text) = 0;
    virtual void setEventHandlers(RemoteDataChannelEvents events) = 0;
    // Stops delivering the channel's events to the session.
    virtual void detachHandlers() = 0;
    virtual void close() = 0;
};

enum class RemotePeerConnectionState { fresh, connecting, connected, disconnected, failed, closed };
enum class RemoteSignalingState {
    stable,
    haveLocalOffer,
    haveRemoteOffer,
    haveLocalPranswer,
    haveRemotePranswer,
    closed
};

struct RemoteIceCandidate {
    std::string candidate;
    std::optional<std::string> sdpMid;
    std::optional<int> sdpMLineIndex;
};

// A remote track with the streams the event names.
struct RemoteTrackEvent {
    std::string trackKind;  // "video" or "audio"
    std::string trackId;
    std::vector<std::shared_ptr<RemoteMediaStream>> streams;
};

// What a peer connection tells its session, on the application's event loop.
struct RemotePeerEvents {
    std::function<void(RemoteIceCandidate)> onIceCandidate;
    std::function<void(RemotePeerConnectionState)> onConnectionState;
    std::function<void(RemoteTrackEvent)> onTrack;
    std::function<void(std::shared_ptr<RemoteDataChannel>)> onDataChannel;
    // The stack gathered every local candidate it will find.
    std::function<void()> onIceGatheringComplete;
};

// Completion callbacks of the stack's asynchronous operations; they run on
// the application's event loop. An error text means the operation failed.
using RemoteStackDone = std::function<void(std::optional<std::string> error)>;
using RemoteSdpDone = std::function<void(std::optional<std::string> error, std::string sdp)>;

class RemotePeerConnection {
public:
    virtual ~RemotePeerConnection() = default;
    virtual RemotePeerConnectionState connectionState() const = 0;
    virtual RemoteSignalingState signalingState() const = 0;
    bool isConnected() const { return connectionState() == RemotePeerConnectionState::connected; }
    virtual void setEventHandlers(RemotePeerEvents events) = 0;
    // Stops delivering the four kinds of events to the session.
    virtual void detachHandlers() = 0;
    // Adds the capture's video track with its stream.
    virtual void addVideoTrack(const RemoteCapture& capture) = 0;
    // False when the stack refuses the video quality parameters.
    virtual bool applyVideoQualityParameters() = 0;
    // A new data channel; none when the stack refuses it.
    virtual std::shared_ptr<RemoteDataChannel> createDataChannel(const DataChannelOptions& options) = 0;
    // Options are a JSON object in the legacy constraint form
    // ({"mandatory": {...}, "iceRestart": true}).
    virtual void createOffer(const std::string& optionsJson, RemoteSdpDone done) = 0;
    virtual void createAnswer(const std::string& optionsJson, RemoteSdpDone done) = 0;
    // `type` is "offer" or "answer".
    virtual void setLocalDescription(const std::string& type, const std::string& sdp, RemoteStackDone done) = 0;
    virtual void setRemoteDescription(const std::string& type, const std::string& sdp, RemoteStackDone done) = 0;
    virtual void addIceCandidate(const RemoteIceCandidate& candidate, RemoteStackDone done) = 0;
    virtual void restartIce() = 0;
    virtual void close() = 0;
};

// The renderer of the remote video on the super-administrator's computer.
class RemoteStreamRenderer : public RemoteVideoRenderer {
public:
    // The stream whose video track is drawn; none stops drawing.
    virtual void setSource(std::shared_ptr<RemoteMediaStream> stream) = 0;
    virtual void dispose() = 0;
};

// The WebRTC stack as the host program hands it to the application.
class RemotePeerConnectionFactory {
public:
    virtual ~RemotePeerConnectionFactory() = default;
    // `configurationJson` is the peer connection configuration map; throws
    // std::runtime_error when the stack refuses it.
    virtual std::shared_ptr<RemotePeerConnection> createPeerConnection(const std::string& configurationJson) = 0;
    virtual std::shared_ptr<RemoteStreamRenderer> createRemoteVideoRenderer() = 0;
    // A stream of the primary screen; throws std::runtime_error when there
    // is no screen to capture.
    virtual std::shared_ptr<RemoteMediaStream> openDesktopCaptureStream() = 0;
    // A stream fed with frames by the application.
    virtual std::shared_ptr<RemoteFrameStream> openFrameCaptureStream() = 0;
};

}  // namespace nurv
