/*
 * Runs one library peer connection and brings its outcomes back to the application's event loop.
 * Operations go directly to the connection, each with a small observer or callback that holds the
 * caller's completion. Reports the library makes by itself pass through one long-lived observer,
 * which copies what it needs into plain values and posts them. The handlers are looked up when the
 * post runs, not when it is made, so detaching them also silences reports already under way. Bad
 * options or a refused track throw in the call itself, while text that does not parse as a
 * description or candidate is reported through the completion.
 */
#include "webrtc/native_peer_connection.h"

#include "webrtc/event_loop_post.h"
#include "webrtc/native_data_channel.h"
#include "webrtc/native_media_stream.h"
#include "webrtc/native_peer_config.h"

#include <api/jsep.h>
#include <api/set_local_description_observer_interface.h>
#include <api/set_remote_description_observer_interface.h>

#include <stdexcept>

namespace nurv::host {

namespace {

// The switch has no default; kClosed and a value outside the listed ones both leave it and read as
// closed.
RemotePeerConnectionState connectionStateOf(webrtc::PeerConnectionInterface::PeerConnectionState state) {
    using State = webrtc::PeerConnectionInterface::PeerConnectionState;
    switch (state) {
        case State::kNew:
            return RemotePeerConnectionState::fresh;
        case State::kConnecting:
            return RemotePeerConnectionState::connecting;
        case State::kConnected:
            return RemotePeerConnectionState::connected;
        case State::kDisconnected:
            return RemotePeerConnectionState::disconnected;
        case State::kFailed:
            return RemotePeerConnectionState::failed;
        case State::kClosed:
            break;
    }
    return RemotePeerConnectionState::closed;
}

// Calls the handler that the session holds when the report reaches the
// event loop; a copy, since the handler may detach itself.
template <typename Member, typename Value>
void postEvent(const std::weak_ptr<RemotePeerEvents>& events, Member member, Value value) {
    // The post holds the handlers weakly, so a waiting report does not keep them alive. If the
    // connection is gone or the handler is empty by the time it runs, the report is dropped. The
    // lambda is mutable because it moves the value on to the handler.
    postToEventLoop([events, member, value = std::move(value)]() mutable {
        const auto current = events.lock();
        if (!current || !((*current).*member)) return;
        const auto handler = (*current).*member;
        handler(std::move(value));
    });
}

// Turns a library result into the completion's form: no value for success, a text for failure. An
// error without a message gets a fixed text, so a failure is not reported with an empty one.
void postDone(const RemoteStackDone& done, const webrtc::RTCError& error) {
    std::optional<std::string> failure;
    if (!error.ok()) failure = std::string(error.message()).empty() ? "WebRTC operation failed" : error.message();
    postToEventLoop([done, failure] { done(failure); });
}

// Serves one CreateOffer or CreateAnswer call. Success reaches the completion as (no failure, SDP
// text), failure as (message, empty text), so the first argument decides which it is.
class SdpObserver : public webrtc::CreateSessionDescriptionObserver {
public:
    explicit SdpObserver(RemoteSdpDone done) : done_(std::move(done)) {}
    void OnSuccess(webrtc::SessionDescriptionInterface* description) override {
        // The observer owns the description it is given.
        const std::unique_ptr<webrtc::SessionDescriptionInterface> owned(description);
        // The description is freed when this method returns, so it is turned into text here and
        // the post carries just the text.
        std::string sdp;
        owned->ToString(&sdp);
        postToEventLoop([done = done_, sdp = std::move(sdp)] { done(std::nullopt, sdp); });
    }
    void OnFailure(webrtc::RTCError error) override {
        const std::string text = error.message();
        postToEventLoop(
            [done = done_, text] { done(text.empty() ? "WebRTC did not create a description" : text, ""); });
    }

private:
    RemoteSdpDone done_;
};

// Holds the completion of one setLocalDescription call until the library reports the result, then
// passes it on through postDone.
class LocalObserver : public webrtc::SetLocalDescriptionObserverInterface {
public:
    explicit LocalObserver(RemoteStackDone done) : done_(std::move(done)) {}
    void OnSetLocalDescriptionComplete(webrtc::RTCError error) override { postDone(done_, error); }

private:
    RemoteStackDone done_;
};

// The counterpart for setRemoteDescription; the library has a separate observer interface for each
// direction.
class RemoteObserver : public webrtc::SetRemoteDescriptionObserverInterface {
public:
    explicit RemoteObserver(RemoteStackDone done) : done_(std::move(done)) {}
    void OnSetRemoteDescriptionComplete(webrtc::RTCError error) override { postDone(done_, error); }

private:
    RemoteStackDone done_;
};

// Parses a type word and SDP text into a description the caller owns. On null, failure says which
// of the two was wrong; on success it is left untouched. The type is checked first because the
// parser needs it as an enum: "bogus" fails before the SDP is read.
std::unique_ptr<webrtc::SessionDescriptionInterface> descriptionOf(const std::string& type, const std::string& sdp,
                                                                   std::string& failure) {
    const absl::optional<webrtc::SdpType> kind = webrtc::SdpTypeFromString(type);
    if (!kind) {
        failure = "unknown session description type";
        return nullptr;
    }
    webrtc::SdpParseError error;
    std::unique_ptr<webrtc::SessionDescriptionInterface> description =
        webrtc::CreateSessionDescription(*kind, sdp, &error);
    if (!description) failure = "session description does not parse: " + error.description;
    return description;
}

}  // namespace

// Runs on the library's signalling thread and hands each report to the
// event loop.
class NativePeerConnection::Observer final : public webrtc::PeerConnectionObserver {
public:
    // The events are held weakly, while the core is shared because the stream and channel wrappers
    // made below need it.
    Observer(std::shared_ptr<NativeStackCore> core, std::weak_ptr<RemotePeerEvents> events)
        : core_(std::move(core)), events_(std::move(events)) {}

    void OnSignalingChange(webrtc::PeerConnectionInterface::SignalingState) override {}
    void OnIceGatheringChange(webrtc::PeerConnectionInterface::IceGatheringState state) override {
        // Only the end of gathering is passed on; the other gathering states are ignored.
        if (state != webrtc::PeerConnectionInterface::kIceGatheringComplete) return;
        // Spelled out instead of using postEvent, because this handler takes no argument.
        postToEventLoop([events = events_] {
            const auto current = events.lock();
            if (!current || !current->onIceGatheringComplete) return;
            const auto handler = current->onIceGatheringComplete;
            handler();
        });
    }
    void OnIceCandidate(const webrtc::IceCandidateInterface* candidate) override {
        RemoteIceCandidate gathered;
        // The candidate pointer is only lent for this call, so its fields are copied into a value
        // before the post. A candidate that cannot be written as text is skipped.
        if (!candidate->ToString(&gathered.candidate)) return;
        gathered.sdpMid = candidate->sdp_mid();
        gathered.sdpMLineIndex = candidate->sdp_mline_index();
        postEvent(events_, &RemotePeerEvents::onIceCandidate, std::move(gathered));
    }
    void OnConnectionChange(webrtc::PeerConnectionInterface::PeerConnectionState state) override {
        postEvent(events_, &RemotePeerEvents::onConnectionState, connectionStateOf(state));
    }
    void OnTrack(rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver) override {
        const rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver = transceiver->receiver();
        const rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track = receiver->track();
        RemoteTrackEvent event;
        event.trackKind = track ? track->kind() : std::string();
        event.trackId = track ? track->id() : std::string();
        for (const auto& stream : receiver->streams()) {
            // Wrapped without a frame source, so acceptsFrames is false on these streams and
            // pushFrame does nothing.
            event.streams.push_back(std::make_shared<NativeMediaStream>(core_, stream));
        }
        postEvent(events_, &RemotePeerEvents::onTrack, std::move(event));
    }
    void OnDataChannel(rtc::scoped_refptr<webrtc::DataChannelInterface> channel) override {
        std::shared_ptr<RemoteDataChannel> wrapped = std::make_shared<NativeDataChannel>(core_, channel);
        postEvent(events_, &RemotePeerEvents::onDataChannel, std::move(wrapped));
    }

private:
    std::shared_ptr<NativeStackCore> core_;
    std::weak_ptr<RemotePeerEvents> events_;
};

// The configuration is read before anything is created, so a bad one throws with nothing to undo.
// A throw from here also means the destructor does not run, which is why it can use connection_
// without a null check.
NativePeerConnection::NativePeerConnection(std::shared_ptr<NativeStackCore> core, const std::string& configurationJson)
    : core_(std::move(core)) {
    const webrtc::PeerConnectionInterface::RTCConfiguration configuration = readPeerConfiguration(configurationJson);
    observer_ = std::make_unique<Observer>(core_, events_);
    // The library gets a bare pointer to the observer; ownership stays with observer_, which has
    // to outlive the connection.
    webrtc::PeerConnectionDependencies dependencies(observer_.get());
    dependencies.allocator = core_->makePortAllocator();
    auto created = core_->factory().CreatePeerConnectionOrError(configuration, std::move(dependencies));
    if (!created.ok())
        throw std::runtime_error(std::string("WebRTC refused the configuration: ") + created.error().message());
    connection_ = created.MoveValue();
}

// Handlers are emptied first, so reports caused by Close, or posted earlier and still waiting,
// find nothing to call. The observer itself is still alive during Close, since members are
// destroyed after this body.
NativePeerConnection::~NativePeerConnection() {
    // Close first: after it the library calls the observer no more.
    detachHandlers();
    videoSender_ = nullptr;
    connection_->Close();
    connection_ = nullptr;
}

RemotePeerConnectionState NativePeerConnection::connectionState() const {
    return connectionStateOf(connection_->peer_connection_state());
}

// Follows the same pattern as connectionStateOf: kClosed and unlisted values come out as closed.
RemoteSignalingState NativePeerConnection::signalingState() const {
    using State = webrtc::PeerConnectionInterface::SignalingState;
    switch (connection_->signaling_state()) {
        case State::kStable:
            return RemoteSignalingState::stable;
        case State::kHaveLocalOffer:
            return RemoteSignalingState::haveLocalOffer;
        case State::kHaveLocalPrAnswer:
            return RemoteSignalingState::haveLocalPranswer;
        case State::kHaveRemoteOffer:
            return RemoteSignalingState::haveRemoteOffer;
        case State::kHaveRemotePrAnswer:
            return RemoteSignalingState::haveRemotePranswer;
        case State::kClosed:
            break;
    }
    return RemoteSignalingState::closed;
}

void NativePeerConnection::addVideoTrack(const RemoteCapture& capture) {
    // The cast yields null both for an empty stream pointer and for a stream of another
    // implementation, so one check covers both.
    const auto* stream = dynamic_cast<const NativeMediaStream*>(capture.stream.get());
    if (stream == nullptr) throw std::runtime_error("the capture stream is not one of this WebRTC stack");
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = stream->firstVideoTrack();
    if (!track) throw std::runtime_error("the capture stream has no video track");
    // Passing the stream's id lets the far end group the track under the same stream.
    auto added = connection_->AddTrack(track, {stream->streamId()});
    if (!added.ok())
        throw std::runtime_error(std::string("WebRTC refused the video track: ") + added.error().message());
    // A further call replaces the stored sender, so applyVideoQualityParameters acts on the track
    // added last.
    videoSender_ = added.MoveValue();
}

// Returns false while no video track was added, otherwise whether the library accepted the values.
// The parameters are read afresh, changed and written back, because SetParameters expects the set
// that the latest GetParameters returned.
bool NativePeerConnection::applyVideoQualityParameters() {
    if (!videoSender_) return false;
    webrtc::RtpParameters parameters = videoSender_->GetParameters();
    // With no encodings there is nothing to set, which counts as success.
    if (parameters.encodings.empty()) return true;
    for (webrtc::RtpEncodingParameters& encoding : parameters.encodings) {
        encoding.active = true;
        // The rate may move between 1.2 and 8 Mbit/s. At the full 60 frames a second the upper
        // limit leaves about 133,000 bits, or 16.7 kB, for a frame on average.
        encoding.max_bitrate_bps = 8'000'000;
        encoding.min_bitrate_bps = 1'200'000;
        encoding.max_framerate = 60;
        // 1.0 sends the picture at its captured size; 2.0 would halve width and height.
        encoding.scale_resolution_down_by = 1.0;
        // "high" of the priority words: four times the default share.
        encoding.bitrate_priority = 4.0 * webrtc::kDefaultBitratePriority;
        encoding.network_priority = webrtc::Priority::kHigh;
    }
    // Under CPU overuse the encoder asks the source for fewer frames
    // (NativeFrameSource follows); the size stays, so the text stays legible.
    // For screen content the library's balanced preference does the same.
    parameters.degradation_preference = webrtc::DegradationPreference::MAINTAIN_RESOLUTION;
    return videoSender_->SetParameters(parameters).ok();
}

std::shared_ptr<RemoteDataChannel> NativePeerConnection::createDataChannel(const DataChannelOptions& options) {
    webrtc::DataChannelInit init;
    init.ordered = options.ordered;
    // Both limits are optional, and one left unset stays unset in the library. WebRTC allows at
    // most one of the two on a channel.
    if (options.maxRetransmits) init.maxRetransmits = *options.maxRetransmits;
    if (options.maxPacketLifeTime) init.maxRetransmitTime = *options.maxPacketLifeTime;
    init.negotiated = options.negotiated;
    init.protocol = options.protocol;
    auto created = connection_->CreateDataChannelOrError(options.label, &init);
    // A refused channel gives null rather than an exception, so the caller has to test the result.
    if (!created.ok()) return nullptr;
    return std::make_shared<NativeDataChannel>(core_, created.MoveValue());
}

void NativePeerConnection::createOffer(const std::string& optionsJson, RemoteSdpDone done) {
    // Options that cannot be read throw here, in the caller's own call, and done is then not
    // called.
    const auto options = readOfferAnswerOptions(optionsJson);
    // The temporary reference lasts until the call ends; the library takes its own to keep the
    // observer until it reports.
    connection_->CreateOffer(rtc::make_ref_counted<SdpObserver>(std::move(done)).get(), options);
}

void NativePeerConnection::createAnswer(const std::string& optionsJson, RemoteSdpDone done) {
    const auto options = readOfferAnswerOptions(optionsJson);
    connection_->CreateAnswer(rtc::make_ref_counted<SdpObserver>(std::move(done)).get(), options);
}

void NativePeerConnection::setLocalDescription(const std::string& type, const std::string& sdp, RemoteStackDone done) {
    std::string failure;
    std::unique_ptr<webrtc::SessionDescriptionInterface> description = descriptionOf(type, sdp, failure);
    if (!description) {
        // Posted rather than called directly, so done does not run inside this call, just as with
        // a result from the library.
        postToEventLoop([done, failure] { done(failure); });
        return;
    }
    // The description now belongs to the library, and the completion moves into the observer.
    connection_->SetLocalDescription(std::move(description), rtc::make_ref_counted<LocalObserver>(std::move(done)));
}

void NativePeerConnection::setRemoteDescription(const std::string& type, const std::string& sdp, RemoteStackDone done) {
    std::string failure;
    std::unique_ptr<webrtc::SessionDescriptionInterface> description = descriptionOf(type, sdp, failure);
    // A parse failure ends here, so the connection is not touched and its signalling state stays
    // as it was.
    if (!description) {
        postToEventLoop([done, failure] { done(failure); });
        return;
    }
    connection_->SetRemoteDescription(std::move(description), rtc::make_ref_counted<RemoteObserver>(std::move(done)));
}

// A missing mid becomes an empty text and a missing line index becomes 0, the first media section.
void NativePeerConnection::addIceCandidate(const RemoteIceCandidate& candidate, RemoteStackDone done) {
    webrtc::SdpParseError error;
    std::unique_ptr<webrtc::IceCandidateInterface> parsed(webrtc::CreateIceCandidate(
        candidate.sdpMid.value_or(""), candidate.sdpMLineIndex.value_or(0), candidate.candidate, &error));
    if (!parsed) {
        // The message is built now and stored in the post, because error is gone once this method
        // returns.
        postToEventLoop([done, text = "ICE candidate does not parse: " + error.description] { done(text); });
        return;
    }
    // This form takes ownership of the candidate and a callback, so no observer class is needed;
    // postDone brings the result to the event loop.
    connection_->AddIceCandidate(std::move(parsed), [done](webrtc::RTCError result) { postDone(done, result); });
}

}  // namespace nurv::host
