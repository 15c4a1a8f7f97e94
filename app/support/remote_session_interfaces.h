#pragma once
// What a remote support session needs of the WebRTC stack, of screen
// capture and of input injection, as small interfaces: the host program
// hands the real ones in; tests use recording fakes.

#include "support/remote_control_messages.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The outcome of one injected command: injection never raises.
struct InjectionResult {
    bool accepted = false;
    std::optional<std::string> reason;
};

class RemoteInputInjector {
public:
    virtual ~RemoteInputInjector() = default;
    virtual bool isAvailable() const = 0;
    virtual InjectionResult inject(const RemoteInputCommand& command) = 0;
    // Releases held keys and buttons and closes the injector.
    virtual void releaseHeldInput() = 0;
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

// A media stream of the WebRTC stack.
class RemoteMediaStream {
public:
    virtual ~RemoteMediaStream() = default;
    virtual std::string streamId() const = 0;
    virtual int audioTrackCount() const = 0;
    virtual std::vector<std::string> videoTrackIds() const = 0;
    // Stops every track of the stream; stopping twice does nothing.
    virtual void stopTracks() = 0;
};

// A captured stream: its tracks, the client size of what it shows and the
// identity of the window it belongs to.
struct RemoteCapture {
    int videoTracks = 0;
    int audioTracks = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    std::shared_ptr<RemoteMediaStream> stream;
    WindowIdentity identity;
};

// Runs a capture with a fresh nonce.
using RemoteCaptureOperation = std::function<QCoro::Task<RemoteCapture>(std::string nonce)>;

// One message of the control data channel.
struct RemoteDataChannelMessage {
    bool binary = false;
    std::string text;
};

class RemoteDataChannel {
public:
    virtual ~RemoteDataChannel() = default;
    virtual bool isOpen() const = 0;
    virtual void sendText(const std::string& text) = 0;
    // Stops delivering the channel's events to the session.
    virtual void detachHandlers() = 0;
};

class RemotePeerConnection {
public:
    virtual ~RemotePeerConnection() = default;
    virtual bool isConnected() const = 0;
    // Adds the capture's video track; false when the stack refuses the
    // video quality parameters.
    virtual void addVideoTrack(const RemoteCapture& capture) = 0;
    virtual bool applyVideoQualityParameters() = 0;
    virtual QCoro::Task<void> close() = 0;
};

class RemotePeerConnectionFactory {
public:
    virtual ~RemotePeerConnectionFactory() = default;
    virtual std::shared_ptr<RemotePeerConnection> createRemotePeerConnection(std::string sessionId) = 0;
};

}  // namespace nurv
