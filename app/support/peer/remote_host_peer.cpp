// The point computer's peer connection: it answers the controller's offers
// (a repeated offer is an ICE restart), exchanges candidates, accepts the
// controller's control channel, waits up to 120 s for a lost connection to
// come back, and tears everything down at the end.

#include "core/base/errors.h"
#include "support/capture/capture_streams.h"
#include "support/peer/remote_peer_candidates.h"
#include "support/peer/remote_peer_options.h"
#include "support/peer/remote_peer_states.h"
#include "support/peer/remote_stack_calls.h"
#include "support/remote_session_notifier.h"

namespace nurv {

void RemoteHostSession::bindHostPeerEvents() {
    std::weak_ptr<RemoteHostSession> weak = std::static_pointer_cast<RemoteHostSession>(shared_from_this());
    RemotePeerEvents events = sharedPeerEvents();
    events.onTrack = [weak](RemoteTrackEvent) {
        auto self = weak.lock();
        if (!self || self->isOver() || self->isEnding()) return;
        runDetached(self->failRemoteSession("Суперадмин попытался передать медиапоток на точку"));
    };
    events.onDataChannel = [weak](std::shared_ptr<RemoteDataChannel> channel) {
        if (auto self = weak.lock()) self->onDataChannel(std::move(channel));
    };
    peer_->setEventHandlers(std::move(events));
}

QCoro::Task<void> RemoteHostSession::handleHostSignal(ReceivedRemoteSignal signal) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    if (signal.sender != RemoteSignalSender::controller) {
        throw RemoteProtocolError("target received a non-controller signal");
    }
    if (!peer_) throw RemoteProtocolError("peer connection is not initialized");
    if (signal.kind == RemoteSignalKind::answer) throw RemoteProtocolError("target received an unexpected answer");
    if (signal.kind == RemoteSignalKind::offer) {
        co_await answerOffer(signal.payload.at("sdp").get<std::string>());
        co_return;
    }
    co_await takeCandidateOrHangup(std::move(signal));
}

QCoro::Task<void> RemoteHostSession::answerOffer(std::string sdp) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    std::shared_ptr<RemotePeerConnection> peer = peer_;
    // A new offer on an established session may bring the controller's
    // replacement channel before the old one reports closed.
    if (offerApplied_ && channel_) replacement_.begin();
    co_await applyRemoteDescription(peer, "offer", std::move(sdp));
    offerApplied_ = true;
    candidates_.remoteDescriptionApplied = true;
    co_await addHeldRemoteCandidates(peer, candidates_);
    const std::string answer = co_await createAnswerSdp(peer, hostAnswerOptions());
    if (answer.empty()) throw RemoteProtocolError("WebRTC did not create an answer");
    co_await applyLocalDescription(peer, "answer", answer);
    if (isOver() || isEnding()) co_return;
    Json payload = Json{{"sdp", answer}};
    co_await sendSessionSignal(RemoteSignalKind::answer, std::move(payload), std::nullopt, false);
    logSessionStep("answer sent");
    candidates_.localDescriptionSent = true;
    sendQueuedLocalCandidates(self, candidates_);
    // The controller's replacement channel may have made the session active
    // while the answer was on its way (the connection stays up over an ICE
    // restart): it stays active, else no command would be taken again.
    if (!isOver() && !isEnding() && !hostReadyForControl()) {
        setRemoteSessionPhase(RemoteSessionPhase::connecting, "Установка прямого соединения…");
        armFirstConnectionLimit();
    }
}

void RemoteHostSession::onPeerConnected() { markHostActiveIfReady(); }

void RemoteHostSession::startRecovery() {
    if (isOver() || isEnding()) return;
    setRemoteSessionPhase(RemoteSessionPhase::connecting, "Связь прервалась — ожидаем восстановление…");
    armRecoveryLimit(*this, clock(), recoveryTimer_, peer_);
}

void RemoteHostSession::onDataChannel(std::shared_ptr<RemoteDataChannel> channel) {
    if (!channel) return;
    if (isOver() || isEnding()) {
        closeChannelQuietly(channel);
        return;
    }
    if (channel_ && (channel_->state() == RemoteDataChannelState::closed || replacement_.inProgress())) {
        std::shared_ptr<RemoteDataChannel> old = std::move(channel_);
        channel_.reset();
        closeChannelQuietly(old);
        replacement_.clear();
    }
    if (channel_ || channel->label() != kRemoteControlChannelLabel) {
        closeChannelQuietly(channel);
        runDetached(failRemoteSession("Получен недопустимый канал управления"));
        return;
    }
    channel_ = channel;
    std::weak_ptr<RemoteHostSession> weak = std::static_pointer_cast<RemoteHostSession>(shared_from_this());
    std::weak_ptr<RemoteDataChannel> weakChannel = channel;
    RemoteDataChannelEvents events;
    events.onState = [weak, weakChannel](RemoteDataChannelState state) {
        if (auto self = weak.lock()) self->onChannelState(weakChannel, state);
    };
    events.onMessage = [weak](RemoteDataChannelMessage message) {
        auto self = weak.lock();
        if (!self || self->isOver()) return;
        runDetached(self->handleControlChannelMessage(std::move(message)));
    };
    channel->setEventHandlers(std::move(events));
    markHostActiveIfReady();
}

void RemoteHostSession::onChannelState(std::weak_ptr<RemoteDataChannel> channel, RemoteDataChannelState state) {
    if (isOver() || isEnding()) return;
    if (state != RemoteDataChannelState::closed) {
        markHostActiveIfReady();
        return;
    }
    dropClosedChannel(channel);
    startRecovery();
}

QCoro::Task<void> RemoteHostSession::tearDownHostPeer() {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    replacement_.clear();
    closeChannelAndPeer();
    if (captured_ && captured_->stream) {
        logSessionStep("frames sent: " + std::to_string(captured_->stream->framesTaken()));
        stopCaptureStream(std::move(captured_->stream));
    }
    candidates_.clear();
    try {
        releaseInputOnce();
    } catch (...) {
    }
    co_return;
}

}  // namespace nurv
