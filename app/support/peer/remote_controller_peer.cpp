// The super-administrator's peer connection: it offers, takes the point
// computer's answer and candidates, accepts exactly one video stream, keeps
// the one control channel, and after an interruption restarts ICE (first
// after 1.2 s, then every 5 s) and re-creates a closed channel, for at most
// 120 s.

#include "core/base/errors.h"
#include "support/peer/remote_peer_candidates.h"
#include "support/peer/remote_peer_options.h"
#include "support/peer/remote_peer_states.h"
#include "support/peer/remote_stack_calls.h"
#include "support/remote_session_notifier.h"

namespace nurv {

namespace {

constexpr auto kFirstIceRestart = std::chrono::milliseconds(1200);
constexpr auto kIceRestartPace = std::chrono::seconds(5);

// Exactly one stream with no audio and one video track, the event's own.
bool isOneVideoStream(const RemoteTrackEvent& event) {
    if (event.trackKind != "video" || event.streams.size() != 1 || !event.streams.front()) return false;
    const RemoteMediaStream& stream = *event.streams.front();
    const std::vector<std::string> video = stream.videoTrackIds();
    return stream.audioTrackCount() == 0 && video.size() == 1 && video.front() == event.trackId;
}

}  // namespace

QCoro::Task<void> RemoteControllerSession::startRemoteControllerSession() {
    if (started_ || phase() != RemoteSessionPhase::idle) {
        throw StateError("remote controller session was already started");
    }
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    started_ = true;
    armSessionExpiry();
    if (isOver()) co_return;
    setRemoteSessionPhase(RemoteSessionPhase::preparing, "Подготовка подключения…");
    bool failed = false;
    try {
        co_await prepareConnection();
    } catch (...) {
        failed = true;
    }
    if (failed && !isOver() && !isEnding()) co_await failRemoteSession("Не удалось подготовить защищённое подключение");
}

QCoro::Task<void> RemoteControllerSession::prepareConnection() {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    decoder_ = ControlChannelDecoder(sessionId(), clock());
    if (!peerFactory_) throw StateError("WebRTC stack is unavailable");
    streamRenderer_ = peerFactory_->createRemoteVideoRenderer();
    if (!streamRenderer_) throw StateError("WebRTC did not create a video renderer");
    renderer_ = streamRenderer_;
    co_await createRemotePeerConnection();
    if (isOver() || isEnding()) co_return;
    bindControllerPeerEvents();
    openControlChannel();
    std::shared_ptr<RemotePeerConnection> peer = peer_;
    const std::string offer = co_await createOfferSdp(peer, controllerOfferOptions(false));
    if (offer.empty()) throw StateError("WebRTC did not create an offer");
    co_await applyLocalDescription(peer, "offer", offer);
    if (isOver() || isEnding()) co_return;
    Json payload = Json{{"sdp", offer}};
    co_await sendSessionSignal(RemoteSignalKind::offer, std::move(payload), std::nullopt, false);
    logSessionStep("offer sent");
    candidates_.localDescriptionSent = true;
    sendQueuedLocalCandidates(self, candidates_);
    if (isOver() || isEnding()) co_return;
    setRemoteSessionPhase(RemoteSessionPhase::waitingForPeer, "Ожидание видеопотока от точки…");
    startSignalPolling();
}

void RemoteControllerSession::bindControllerPeerEvents() {
    std::weak_ptr<RemoteControllerSession> weak = std::static_pointer_cast<RemoteControllerSession>(shared_from_this());
    RemotePeerEvents events = sharedPeerEvents();
    events.onTrack = [weak](RemoteTrackEvent event) {
        if (auto self = weak.lock()) self->onTrack(std::move(event));
    };
    events.onDataChannel = [weak](std::shared_ptr<RemoteDataChannel> channel) {
        auto self = weak.lock();
        if (!self || self->isOver() || self->isEnding()) return;
        closeChannelQuietly(channel);
        runDetached(self->failRemoteSession("Удалённая сторона создала лишний канал управления"));
    };
    peer_->setEventHandlers(std::move(events));
}

void RemoteControllerSession::openControlChannel() {
    std::shared_ptr<RemoteDataChannel> channel = peer_->createDataChannel(controlDataChannelOptions());
    if (!channel) throw StateError("WebRTC did not create the control channel");
    channel_ = channel;
    if (channel->label() != kRemoteControlChannelLabel) {
        runDetached(failRemoteSession("Создан неверный канал управления"));
        throw StateError("WebRTC created the control channel under another label");
    }
    std::weak_ptr<RemoteControllerSession> weak = std::static_pointer_cast<RemoteControllerSession>(shared_from_this());
    std::weak_ptr<RemoteDataChannel> weakChannel = channel;
    RemoteDataChannelEvents events;
    events.onState = [weak, weakChannel](RemoteDataChannelState state) {
        if (auto self = weak.lock()) self->onChannelState(weakChannel, state);
    };
    // The channel carries commands one way only.
    events.onMessage = [weak](RemoteDataChannelMessage) {
        auto self = weak.lock();
        if (!self || self->isOver() || self->isEnding()) return;
        runDetached(self->failRemoteSession("Точка отправила данные в односторонний канал управления"));
    };
    channel->setEventHandlers(std::move(events));
}

QCoro::Task<void> RemoteControllerSession::handleControllerSignal(ReceivedRemoteSignal signal) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    if (signal.sender != RemoteSignalSender::device)
        throw RemoteProtocolError("controller received a non-device signal");
    if (!peer_) throw RemoteProtocolError("peer connection is not initialized");
    if (signal.kind == RemoteSignalKind::offer) throw RemoteProtocolError("controller received an unexpected offer");
    if (signal.kind == RemoteSignalKind::answer) {
        co_await takeAnswer(signal.payload.at("sdp").get<std::string>());
        co_return;
    }
    co_await takeCandidateOrHangup(std::move(signal));
}

QCoro::Task<void> RemoteControllerSession::takeAnswer(std::string sdp) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    std::shared_ptr<RemotePeerConnection> peer = peer_;
    // A second answer is taken only for an outstanding recovery offer.
    if (answerApplied_ && peer->signalingState() != RemoteSignalingState::haveLocalOffer) {
        throw RemoteProtocolError("duplicate WebRTC answer");
    }
    co_await applyRemoteDescription(peer, "answer", std::move(sdp));
    awaitingAnswer_ = false;
    answerApplied_ = true;
    candidates_.remoteDescriptionApplied = true;
    co_await addHeldRemoteCandidates(peer, candidates_);
    if (!isOver() && !isEnding()) {
        setRemoteSessionPhase(RemoteSessionPhase::connecting, "Установка прямого соединения…");
        // A recovery's answer finds its own limit running.
        armFirstConnectionLimit();
    }
}

void RemoteControllerSession::onPeerConnected() {
    iceRestartTimer_.cancel();
    awaitingAnswer_ = false;
    markControllerActiveIfReady();
}

void RemoteControllerSession::onTrack(RemoteTrackEvent event) {
    if (isOver() || isEnding()) return;
    if (!isOneVideoStream(event)) {
        runDetached(failRemoteSession("Удалённая сторона прислала недопустимый медиапоток"));
        return;
    }
    std::shared_ptr<RemoteMediaStream> stream = event.streams.front();
    if (remoteStream_ && remoteStream_->streamId() != stream->streamId()) {
        runDetached(failRemoteSession("Получено несколько удалённых видеопотоков"));
        return;
    }
    remoteStream_ = stream;
    remoteVideo_ = true;
    if (streamRenderer_) streamRenderer_->setSource(stream);
    markControllerActiveIfReady();
}

void RemoteControllerSession::onChannelState(std::weak_ptr<RemoteDataChannel> channel, RemoteDataChannelState state) {
    if (isOver() || isEnding()) return;
    if (state != RemoteDataChannelState::closed) {
        markControllerActiveIfReady();
        return;
    }
    dropClosedChannel(channel);
    startRecovery();
    runDetached(recreateControlChannel());
}

void RemoteControllerSession::startRecovery() {
    if (isOver() || isEnding()) return;
    setRemoteSessionPhase(RemoteSessionPhase::connecting, "Связь прервалась — восстанавливаем соединение…");
    armRecoveryLimit(*this, clock(), recoveryTimer_, peer_);
    std::weak_ptr<RemoteControllerSession> weak = std::static_pointer_cast<RemoteControllerSession>(shared_from_this());
    if (!iceRestartTimer_.active()) {
        iceRestartTimer_.startOneShot(clock(), kFirstIceRestart, [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->iceRestartTimer_.startPeriodic(self->clock(), kIceRestartPace, [weak] {
                if (auto again = weak.lock()) runDetached(again->iceRestart());
            });
            runDetached(self->iceRestart());
        });
    }
}

bool RemoteControllerSession::mayRestart(bool channelRecreation) const {
    if (!peer_ || isOver() || isEnding() || restartInProgress_ || awaitingAnswer_) return false;
    const RemotePeerConnectionState state = peer_->connectionState();
    if (channelRecreation) return state != RemotePeerConnectionState::closed;
    return state != RemotePeerConnectionState::connected;
}

QCoro::Task<void> RemoteControllerSession::iceRestart() {
    if (!mayRestart(false)) co_return;
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    restartInProgress_ = true;
    try {
        co_await sendRecoveryOffer(nullptr);
    } catch (...) {
        // The 120 s limit decides.
    }
    restartInProgress_ = false;
}

QCoro::Task<void> RemoteControllerSession::recreateControlChannel() {
    if (!mayRestart(true)) co_return;
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    restartInProgress_ = true;
    std::shared_ptr<RemoteDataChannel> opened;
    bool failed = false;
    try {
        openControlChannel();
        opened = channel_;
        co_await sendRecoveryOffer("WebRTC did not recreate a recovery offer");
    } catch (...) {
        failed = true;
    }
    if (failed && opened) {
        if (channel_ == opened) channel_.reset();
        closeChannelQuietly(opened);
    }
    restartInProgress_ = false;
}

QCoro::Task<void> RemoteControllerSession::sendRecoveryOffer(const char* emptyOfferText) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    std::shared_ptr<RemotePeerConnection> peer = peer_;
    peer->restartIce();
    const std::string offer = co_await createOfferSdp(peer, controllerOfferOptions(true));
    if (offer.empty()) {
        if (emptyOfferText != nullptr) throw StateError(emptyOfferText);
        co_return;
    }
    co_await applyLocalDescription(peer, "offer", offer);
    if (isOver() || isEnding()) co_return;
    Json payload = Json{{"sdp", offer}};
    co_await sendSessionSignal(RemoteSignalKind::offer, std::move(payload), std::nullopt, false);
    awaitingAnswer_ = true;
}

QCoro::Task<void> RemoteControllerSession::tearDownControllerPeer() {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    iceRestartTimer_.cancel();
    awaitingAnswer_ = false;
    closeChannelAndPeer();
    remoteStream_.reset();
    if (renderer_) logSessionStep("frames received: " + std::to_string(renderer_->framesReceived()));
    if (streamRenderer_) {
        try {
            streamRenderer_->setSource(nullptr);
            streamRenderer_->dispose();
        } catch (...) {
        }
    }
    // The ended session holds no renderer (nor its last frame) for as long
    // as its screen or a waiting step still holds the session; the screen
    // lets go of its own hold as it hears of the end.
    streamRenderer_.reset();
    renderer_.reset();
    candidates_.clear();
    co_return;
}

}  // namespace nurv
