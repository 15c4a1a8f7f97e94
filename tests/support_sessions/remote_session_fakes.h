#pragma once
// The recording fakes of what a remote support session needs of the WebRTC
// stack, capture and injection, and of its signalling client; no test
// framework, so that the fuzz targets drive a session with them too.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "support/remote_session_interfaces.h"
#include "support/remote_session_notifier.h"
#include "support/remote_signaling_client.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nurv::testing {

inline const std::string kTestSessionId = "session-ab_0001";

class RecordingInjector final : public RemoteInputInjector {
public:
    bool isAvailable() const override { return available; }
    InjectionResult inject(const RemoteInputCommand& command) override {
        injected.push_back(command);
        return result;
    }
    void releaseHeldInput() override { ++releases; }

    bool available = true;
    InjectionResult result{true, std::nullopt};
    std::vector<RemoteInputCommand> injected;
    int releases = 0;
};

class RecordingDataChannel final : public RemoteDataChannel {
public:
    explicit RecordingDataChannel(std::string channelLabel = kRemoteControlChannelLabel)
        : channelLabel_(std::move(channelLabel)) {}

    std::string label() const override { return channelLabel_; }
    RemoteDataChannelState state() const override { return channelState; }
    bool isOpen() const override { return open; }
    void sendText(const std::string& text) override { sent.push_back(text); }
    void setEventHandlers(RemoteDataChannelEvents bound) override { events = std::move(bound); }
    void detachHandlers() override {
        detached = true;
        events = {};
    }
    void close() override {
        ++closes;
        open = false;
        channelState = RemoteDataChannelState::closed;
    }

    // What the stack reports.
    void report(RemoteDataChannelState state) {
        channelState = state;
        open = state == RemoteDataChannelState::open;
        if (events.onState) events.onState(state);
    }

    bool open = true;
    RemoteDataChannelState channelState = RemoteDataChannelState::open;
    bool detached = false;
    int closes = 0;
    RemoteDataChannelEvents events;
    std::vector<std::string> sent;

private:
    std::string channelLabel_;
};

// A peer connection that completes every operation at once and records it.
class RecordingPeerConnection final : public RemotePeerConnection {
public:
    RemotePeerConnectionState connectionState() const override { return state; }
    RemoteSignalingState signalingState() const override { return signaling; }
    void setEventHandlers(RemotePeerEvents bound) override { events = std::move(bound); }
    void detachHandlers() override {
        ++detaches;
        events = {};
    }
    void addVideoTrack(const RemoteCapture&) override { ++videoTracks; }
    bool applyVideoQualityParameters() override { return acceptsQuality; }
    std::shared_ptr<RemoteDataChannel> createDataChannel(const DataChannelOptions& options) override {
        channelOptions.push_back(options);
        auto channel = std::make_shared<RecordingDataChannel>(channelLabel.value_or(options.label));
        channel->open = false;
        channel->channelState = RemoteDataChannelState::connecting;
        channels.push_back(channel);
        return channel;
    }
    void createOffer(const std::string& optionsJson, RemoteSdpDone done) override {
        offerOptions.push_back(optionsJson);
        done(std::nullopt, offerSdp);
    }
    void createAnswer(const std::string& optionsJson, RemoteSdpDone done) override {
        answerOptions.push_back(optionsJson);
        done(std::nullopt, answerSdp);
    }
    void setLocalDescription(const std::string& type, const std::string& sdp, RemoteStackDone done) override {
        local.push_back(type + ":" + sdp);
        signaling = type == "offer" ? RemoteSignalingState::haveLocalOffer : RemoteSignalingState::stable;
        done(std::nullopt);
    }
    void setRemoteDescription(const std::string& type, const std::string& sdp, RemoteStackDone done) override {
        if (refuseRemote) {
            done(std::string("bad description"));
            return;
        }
        remote.push_back(type + ":" + sdp);
        signaling = type == "offer" ? RemoteSignalingState::haveRemoteOffer : RemoteSignalingState::stable;
        done(std::nullopt);
    }
    void addIceCandidate(const RemoteIceCandidate& candidate, RemoteStackDone done) override {
        added.push_back(candidate.candidate);
        done(std::nullopt);
    }
    void restartIce() override { ++iceRestarts; }
    void close() override {
        ++closes;
        state = RemotePeerConnectionState::closed;
    }

    // What the stack reports.
    void report(RemotePeerConnectionState next) {
        state = next;
        if (events.onConnectionState) events.onConnectionState(next);
    }
    void gather(const std::string& candidate) {
        if (events.onIceCandidate) events.onIceCandidate(RemoteIceCandidate{candidate, "0", 0});
    }
    void gatheringComplete() {
        if (events.onIceGatheringComplete) events.onIceGatheringComplete();
    }
    void announce(std::shared_ptr<RemoteDataChannel> channel) {
        if (events.onDataChannel) events.onDataChannel(std::move(channel));
    }

    RemotePeerConnectionState state = RemotePeerConnectionState::connected;
    RemoteSignalingState signaling = RemoteSignalingState::stable;
    bool acceptsQuality = true;
    bool refuseRemote = false;
    std::string offerSdp = "v=0 offer";
    std::string answerSdp = "v=0 answer";
    std::optional<std::string> channelLabel;
    RemotePeerEvents events;
    int videoTracks = 0;
    int closes = 0;
    int detaches = 0;
    int iceRestarts = 0;
    std::vector<DataChannelOptions> channelOptions;
    std::vector<std::shared_ptr<RecordingDataChannel>> channels;
    std::vector<std::string> offerOptions;
    std::vector<std::string> answerOptions;
    std::vector<std::string> local;
    std::vector<std::string> remote;
    std::vector<std::string> added;
};

class RecordingMediaStream final : public RemoteMediaStream {
public:
    RecordingMediaStream(std::string id, int audio, std::vector<std::string> video)
        : id_(std::move(id)), audio_(audio), video_(std::move(video)) {}
    std::string streamId() const override { return id_; }
    int audioTrackCount() const override { return audio_; }
    std::vector<std::string> videoTrackIds() const override { return video_; }
    void stopTracks() override { ++stops; }
    std::int64_t framesTaken() const override { return taken; }

    int stops = 0;
    std::int64_t taken = 0;

private:
    std::string id_;
    int audio_;
    std::vector<std::string> video_;
};

class RecordingRenderer final : public RemoteStreamRenderer {
public:
    std::optional<RemoteVideoFrame> latestFrame() const override { return std::nullopt; }
    int subscribe(std::function<void()>) override { return 1; }
    void unsubscribe(int) override {}
    void setSource(std::shared_ptr<RemoteMediaStream> stream) override { sources.push_back(std::move(stream)); }
    void dispose() override { ++disposals; }
    std::int64_t framesReceived() const override { return received; }

    std::vector<std::shared_ptr<RemoteMediaStream>> sources;
    int disposals = 0;
    std::int64_t received = 0;
};

class RecordingPeerFactory final : public RemotePeerConnectionFactory {
public:
    std::shared_ptr<RemotePeerConnection> createPeerConnection(const std::string& configurationJson) override {
        created.push_back(configurationJson);
        return peer;
    }
    std::shared_ptr<RemoteStreamRenderer> createRemoteVideoRenderer() override { return renderer; }
    std::shared_ptr<RemoteMediaStream> openDesktopCaptureStream() override { return nullptr; }
    std::shared_ptr<RemoteFrameStream> openFrameCaptureStream() override { return nullptr; }

    std::shared_ptr<RecordingPeerConnection> peer = std::make_shared<RecordingPeerConnection>();
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    std::vector<std::string> created;
};

// One STUN server, as the server hands it out.
inline RemoteIceServerProvider fixedIceServers(Json servers = Json::array({Json{{"urls", {"stun:stun.test:3478"}}}})) {
    return
        [servers]() -> QCoro::Task<Json> { return [](Json value) -> QCoro::Task<Json> { co_return value; }(servers); };
}

inline RemoteCaptureOperation fixedCapture(RemoteCapture capture, std::shared_ptr<std::vector<std::string>> nonces) {
    return [capture, nonces](std::string nonce) -> QCoro::Task<RemoteCapture> {
        nonces->push_back(nonce);
        return [](RemoteCapture value) -> QCoro::Task<RemoteCapture> { co_return value; }(capture);
    };
}

// Session operations scripted per poll, recording what the session sends.
class ScriptedSessionOperations final : public RemoteSessionOperations {
public:
    using PollAnswer = std::variant<SignalPollResult, std::exception_ptr>;

    QCoro::Task<void> sendSignal(RemoteSignal signal) override {
        sent.push_back(signal);
        co_return;
    }
    QCoro::Task<SignalPollResult> pollSignals(std::string sessionId, std::int64_t afterSequence) override {
        polls.push_back({sessionId, afterSequence});
        PollAnswer answer = next();
        if (auto* error = std::get_if<std::exception_ptr>(&answer)) std::rethrow_exception(*error);
        co_return std::get<SignalPollResult>(answer);
    }
    QCoro::Task<void> endSession(std::string sessionId, std::string reasonWord, std::string requestId) override {
        ends.push_back({sessionId, reasonWord, requestId});
        co_return;
    }
    QCoro::Task<void> recordAction(RemoteActionRecord record) override {
        ++recordAttempts;
        if (recordWait) co_await recordWait();
        if (failRecords) throw StateError("Remote support audit outbox is missing");
        recorded.push_back(record);
        co_return;
    }

    PollAnswer next() {
        if (script.empty()) return steady;
        PollAnswer answer = script.front();
        script.pop_front();
        return answer;
    }

    struct Poll {
        std::string sessionId;
        std::int64_t afterSequence;
    };
    struct End {
        std::string sessionId;
        std::string reason;
        std::string requestId;
    };
    std::deque<PollAnswer> script;
    PollAnswer steady = activePoll();
    std::vector<Poll> polls;
    std::vector<RemoteSignal> sent;
    std::vector<End> ends;
    std::vector<RemoteActionRecord> recorded;
    int recordAttempts = 0;
    bool failRecords = false;
    // Awaited before each record, as an upload that waits.
    std::function<QCoro::Task<void>()> recordWait;

    static SignalPollResult activePoll(std::vector<ReceivedRemoteSignal> received = {}) {
        SignalPollResult result;
        result.status = RemoteServerSessionStatus::active;
        result.received = std::move(received);
        return result;
    }
    static SignalPollResult statusPoll(RemoteServerSessionStatus status, std::optional<std::string> reason = {}) {
        SignalPollResult result;
        result.status = status;
        result.endReason = std::move(reason);
        return result;
    }
};

inline ReceivedRemoteSignal iceSignal(std::int64_t sequence, const std::string& requestId,
                                      const std::string& sessionId = kTestSessionId) {
    return ReceivedRemoteSignal{sessionId,
                                sequence,
                                requestId,
                                RemoteSignalSender::controller,
                                RemoteSignalKind::ice,
                                Json{{"candidate", "candidate:1"}, {"sdp_mid", "0"}, {"sdp_mline_index", 0}},
                                std::nullopt};
}

}  // namespace nurv::testing
