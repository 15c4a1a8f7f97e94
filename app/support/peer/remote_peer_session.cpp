// What the point computer's and the super-administrator's sessions do alike
// with their peer connection.

#include "support/peer/remote_peer_candidates.h"
#include "support/peer/remote_peer_creation.h"
#include "support/peer/remote_peer_states.h"
#include "support/peer/remote_stack_calls.h"
#include "support/remote_session_notifier.h"

namespace nurv {

// A null `peerFactory` falls back to the installed stack, which may itself be absent; that
// surfaces later, when the connection is created and the factory is checked.
RemotePeerSession::RemotePeerSession(std::string sessionId, std::shared_ptr<RemoteSessionOperations> operations,
                                     const Instant& serverExpiry, Clock& clock,
                                     std::shared_ptr<RemotePeerConnectionFactory> peerFactory,
                                     RemoteIceServerProvider iceServers)
    : RemoteSessionNotifier(std::move(sessionId), std::move(operations), serverExpiry, clock),
      peerFactory_(peerFactory ? std::move(peerFactory) : installedRemoteWebRtcStack()),
      iceServers_(std::move(iceServers)) {}

QCoro::Task<void> RemotePeerSession::createRemotePeerConnection() {
    // Holds the session alive while the coroutine is suspended, since `peer_` is written after the
    // await.
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    peer_ = co_await nurv::createRemotePeerConnection(peerFactory_, iceServers_);
}

// The handlers capture a weak pointer: a strong one would let the peer connection, which the
// session owns, keep the session alive in a cycle. A callback that arrives after the session is
// gone finds nothing to lock and does nothing.
RemotePeerEvents RemotePeerSession::sharedPeerEvents() {
    std::weak_ptr<RemotePeerSession> weak = std::static_pointer_cast<RemotePeerSession>(shared_from_this());
    RemotePeerEvents events;
    events.onIceCandidate = [weak](RemoteIceCandidate candidate) {
        if (auto self = weak.lock()) takeLocalCandidate(self, self->candidates_, std::move(candidate));
    };
    events.onConnectionState = [weak](RemotePeerConnectionState state) {
        if (auto self = weak.lock()) self->onConnectionState(state);
    };
    events.onIceGatheringComplete = [weak] {
        if (auto self = weak.lock()) noteGatheringComplete(*self, self->candidates_);
    };
    return events;
}

// Returns true when the signal was consumed here. An offer or answer gives false, which leaves it
// to the caller, because the two sides treat descriptions differently.
QCoro::Task<bool> RemotePeerSession::takeCandidateOrHangup(ReceivedRemoteSignal signal) {
    std::shared_ptr<RemoteSessionNotifier> self = shared_from_this();
    switch (signal.kind) {
        case RemoteSignalKind::ice:
            co_await takeRemoteCandidate(peer_, candidates_, signal.payload);
            co_return true;
        case RemoteSignalKind::hangup:
            endOnHangup(*this, signal.payload);
            co_return true;
        case RemoteSignalKind::offer:
        case RemoteSignalKind::answer:
            break;
    }
    co_return false;
}

void RemotePeerSession::armFirstConnectionLimit() {
    std::weak_ptr<RemotePeerSession> weak = std::static_pointer_cast<RemotePeerSession>(shared_from_this());
    // The reason is a callback so that it describes the candidates as they stand when the limit
    // fires, not when it is armed.
    armConnectionLimit(*this, clock(), recoveryTimer_, peer_, kConnectionNeverFormed, [weak] {
        auto self = weak.lock();
        return self ? connectionNeverFormedReason(self->candidates_) : std::string();
    });
}

void RemotePeerSession::onConnectionState(RemotePeerConnectionState state) {
    // A late state report must not restart recovery or change the phase of a finished session.
    if (isOver()) return;
    switch (applyPeerState(*this, state)) {
        case PeerStateStep::handled:
            break;
        case PeerStateStep::recover:
            startRecovery();
            break;
        case PeerStateStep::connected:
            // Stops the limit that is running, whether it was armed for the first connection or
            // for a recovery; both the cancel and the hook belong to the connected step.
            recoveryTimer_.cancel();
            onPeerConnected();
            break;
    }
}

void RemotePeerSession::dropClosedChannel(const std::weak_ptr<RemoteDataChannel>& channel) {
    // Compares identity, so a late close report from a replaced channel leaves the current one in
    // place. An expired `channel` locks to null and cannot match a non-null `channel_`.
    if (channel_ && channel_ == channel.lock()) channel_.reset();
}

void RemotePeerSession::closeChannelAndPeer() {
    recoveryTimer_.cancel();
    // The member is emptied before the close, so code that runs during closing already sees no
    // channel; the peer below is handled the same way.
    std::shared_ptr<RemoteDataChannel> channel = std::move(channel_);
    channel_.reset();
    closeChannelQuietly(channel);
    std::shared_ptr<RemotePeerConnection> peer = std::move(peer_);
    peer_.reset();
    closePeerQuietly(std::move(peer));
}

}  // namespace nurv
