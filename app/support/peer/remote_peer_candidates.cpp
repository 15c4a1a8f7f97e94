#include "support/peer/remote_peer_candidates.h"

#include "support/peer/remote_stack_calls.h"

#include <utility>

namespace nurv {

namespace {

// The candidate's type word ("host", "srflx", "relay"), never its address.
std::string candidateType(const std::string& candidate) {
    const std::string marker = " typ ";
    const std::size_t at = candidate.find(marker);
    if (at == std::string::npos) return "unknown";
    const std::size_t start = at + marker.size();
    const std::size_t end = candidate.find(' ', start);
    return candidate.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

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
    if (++candidates.gathered == 1)
        session->logSessionStep("first local candidate (" + candidateType(candidate.candidate) + ")");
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
    ++candidates.received;
    if (candidates.remoteDescriptionApplied) {
        co_await addRemoteCandidate(std::move(peer), std::move(candidate));
        co_return;
    }
    if (candidates.pendingRemote.size() >= kMaxHeldIceCandidates) {
        throw RemoteProtocolError("too many pending ICE candidates");
    }
    candidates.pendingRemote.push_back(std::move(candidate));
}

void noteGatheringComplete(const RemoteSessionNotifier& session, const RemotePeerCandidates& candidates) {
    session.logSessionStep("candidate gathering complete: " + std::to_string(candidates.gathered) + " local");
    if (candidates.gathered == 0)
        session.logSessionStep("no local candidate: no network interface a connection can use");
}

std::string connectionNeverFormedReason(const RemotePeerCandidates& candidates) {
    return "no connection within " + std::to_string(kPeerRecoveryLimit / std::chrono::seconds(1)) +
           " s: " + std::to_string(candidates.gathered) + " local and " + std::to_string(candidates.received) +
           " remote candidates";
}

QCoro::Task<void> addHeldRemoteCandidates(std::shared_ptr<RemotePeerConnection> peer,
                                          RemotePeerCandidates& candidates) {
    std::vector<RemoteIceCandidate> held = std::move(candidates.pendingRemote);
    candidates.pendingRemote.clear();
    for (RemoteIceCandidate& candidate : held) co_await addRemoteCandidate(peer, std::move(candidate));
}

}  // namespace nurv
