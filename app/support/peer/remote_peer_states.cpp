/*
 * Turns connection states into session changes and bounds how long a connection may stay missing.
 * States that both sides treat alike are settled here, and the returned step tells the caller when
 * to recover or to note a connection. The limits run on a timer slot owned by the caller and hold
 * weak pointers, so a pending one keeps neither session nor peer alive. Failures and hangups start
 * detached session tasks, so these functions return without waiting for the end.
 */
#include "support/peer/remote_peer_states.h"

namespace nurv {

namespace {

const char* connectionStateWord(RemotePeerConnectionState state) {
    switch (state) {
        case RemotePeerConnectionState::fresh:
            return "new";
        case RemotePeerConnectionState::connecting:
            return "connecting";
        case RemotePeerConnectionState::connected:
            return "connected";
        case RemotePeerConnectionState::disconnected:
            return "disconnected";
        case RemotePeerConnectionState::failed:
            return "failed";
        case RemotePeerConnectionState::closed:
            return "closed";
    }
    return "unknown";
}

}  // namespace

PeerStateStep applyPeerState(RemoteSessionNotifier& session, RemotePeerConnectionState state) {
    session.logSessionStep(std::string("connection state ") + connectionStateWord(state));
    switch (state) {
        case RemotePeerConnectionState::closed:
            // While the session is ending, a closed connection is expected and must not be turned
            // into a failure.
            if (!session.isEnding()) runDetached(session.failRemoteSession(kConnectionClosed));
            return PeerStateStep::handled;
        case RemotePeerConnectionState::failed:
        case RemotePeerConnectionState::disconnected:
            return PeerStateStep::recover;
        case RemotePeerConnectionState::fresh:
        case RemotePeerConnectionState::connecting:
            // A session still waiting for its peer keeps that phase, and one that is ending is not
            // shown as connecting again.
            if (!session.isEnding() && session.phase() != RemoteSessionPhase::waitingForPeer) {
                session.setRemoteSessionPhase(RemoteSessionPhase::connecting, "Установка прямого соединения…");
            }
            return PeerStateStep::handled;
        case RemotePeerConnectionState::connected:
            break;
    }
    return PeerStateStep::connected;
}

void armRecoveryLimit(RemoteSessionNotifier& session, Clock& clock, TimerSlot& timer,
                      std::weak_ptr<RemotePeerConnection> peer) {
    armConnectionLimit(session, clock, timer, std::move(peer), kConnectionNotRecovered, {});
}

void armConnectionLimit(RemoteSessionNotifier& session, Clock& clock, TimerSlot& timer,
                        std::weak_ptr<RemotePeerConnection> peer, const char* failText,
                        std::function<std::string()> reason) {
    // A repeated loss does not extend the limit: with a loss at 0 s and another at 50 s, the
    // session still fails at 120 s. A limit already running also keeps its own failure text.
    if (timer.active()) return;
    std::weak_ptr<RemoteSessionNotifier> weak = session.shared_from_this();
    timer.startOneShot(clock, kPeerRecoveryLimit, [weak, peer, failText, reason = std::move(reason)] {
        auto self = weak.lock();
        if (!self || self->isOver() || self->isEnding()) return;
        // A peer connection that no longer exists counts as not connected, so the session then
        // fails.
        if (auto current = peer.lock(); current && current->isConnected()) return;
        if (reason) self->logSessionStep(reason());
        runDetached(self->failRemoteSession(failText));
    });
}

void endOnHangup(RemoteSessionNotifier& session, const Json& payload) {
    // The reason is parsed before anything is started, so a missing or unsupported one throws and
    // leaves the session running.
    const RemoteSessionEndReason reason = parseEndReason(payload.at("reason").get<std::string>());
    runDetached(session.endByRemoteSide(reason));
}

void closePeerQuietly(std::shared_ptr<RemotePeerConnection> peer) {
    if (!peer) return;
    try {
        // Handlers go first, so that closing does not report a state back to the session.
        peer->detachHandlers();
        peer->close();
    } catch (...) {
    }
}

}  // namespace nurv
