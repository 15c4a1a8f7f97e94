#include "support/peer/remote_peer_candidates.h"

#include "support/peer/remote_stack_calls.h"

#include <utility>

namespace nurv {

namespace {

QCoro::Task<void> sendCandidate(std::shared_ptr<RemoteSessionNotifier> session, RemoteIceCandidate candidate) {
    bool failed = false;
    try {
        Json payload = iceCandidatePayload(candidate);
        co_await session->sendSessionSignal(RemoteSignalKind::ice, std::move(payload), std::nullopt, false);
    } catch (...) {
        failed = true;
    }
    if (failed && !session->isOver() && !session->isEnding()) {
        co_await session->failRemoteSession("Не удалось передать ICE-кандидат");
    }
}

}  // namespace

void takeLocalCandidate(std::shared_ptr<RemoteSessionNotifier> session, RemotePeerCandidates& candidates,
                        RemoteIceCandidate candidate) {
    if (candidate.candidate.empty() || session->isOver()) return;
    if (!candidates.localDescriptionSent) {
        candidates.local.push_back(std::move(candidate));
        if (candidates.local.size() > kMaxHeldIceCandidates && !session->isEnding()) {
            runDetached(session->failRemoteSession("Слишком много локальных ICE-кандидатов"));
        }
        return;
    }
    runDetached(sendCandidate(std::move(session), std::move(candidate)));
}

void sendQueuedLocalCandidates(std::shared_ptr<RemoteSessionNotifier> session, RemotePeerCandidates& candidates) {
    std::vector<RemoteIceCandidate> queued = std::move(candidates.local);
    candidates.local.clear();
    // The session's send chain keeps them in this order.
    for (RemoteIceCandidate& candidate : queued) runDetached(sendCandidate(session, std::move(candidate)));
}

QCoro::Task<void> takeRemoteCandidate(std::shared_ptr<RemotePeerConnection> peer, RemotePeerCandidates& candidates,
                                      const Json& payload) {
    RemoteIceCandidate candidate = iceCandidateFromPayload(payload);
    if (candidates.remoteDescriptionApplied) {
        co_await addRemoteCandidate(std::move(peer), std::move(candidate));
        co_return;
    }
    if (candidates.pendingRemote.size() >= kMaxHeldIceCandidates) {
        throw RemoteProtocolError("too many pending ICE candidates");
    }
    candidates.pendingRemote.push_back(std::move(candidate));
}

QCoro::Task<void> addHeldRemoteCandidates(std::shared_ptr<RemotePeerConnection> peer,
                                          RemotePeerCandidates& candidates) {
    std::vector<RemoteIceCandidate> held = std::move(candidates.pendingRemote);
    candidates.pendingRemote.clear();
    for (RemoteIceCandidate& candidate : held) co_await addRemoteCandidate(peer, std::move(candidate));
}

}  // namespace nurv
