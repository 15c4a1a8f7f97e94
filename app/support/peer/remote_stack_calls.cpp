/*
 * Wraps the stack's callback operations in coroutines. Each call makes a completion, gives a copy
 * of it to the stack's callback and awaits its own copy, so the two must share one state. The
 * coroutines take their arguments by value, which keeps the peer connection and texts alive in the
 * coroutine frame until the callback has answered. `peer` must not be null.
 */
#include "support/peer/remote_stack_calls.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/records/ice_candidate.h"

#include <optional>

namespace nurv {

namespace {

RemoteSdpDone sdpInto(Completion<std::string> done) {
    // An error takes precedence and the SDP is then ignored. The exception is stored in the
    // completion instead of thrown, so it reaches the awaiting coroutine and not the stack that
    // runs the callback.
    return [done](std::optional<std::string> error, std::string sdp) mutable {
        if (error) {
            done.setError(std::make_exception_ptr(StateError(*error)));
        } else {
            done.setValue(std::move(sdp));
        }
    };
}

RemoteStackDone doneInto(Completion<void> done) {
    return [done](std::optional<std::string> error) mutable {
        if (error) {
            done.setError(std::make_exception_ptr(StateError(*error)));
        } else {
            done.setValue();
        }
    };
}

}  // namespace

QCoro::Task<std::string> createOfferSdp(std::shared_ptr<RemotePeerConnection> peer, Json options) {
    Completion<std::string> done;
    peer->createOffer(options.dump(), sdpInto(done));
    co_return co_await done;
}

QCoro::Task<std::string> createAnswerSdp(std::shared_ptr<RemotePeerConnection> peer, Json options) {
    Completion<std::string> done;
    peer->createAnswer(options.dump(), sdpInto(done));
    co_return co_await done;
}

QCoro::Task<void> applyLocalDescription(std::shared_ptr<RemotePeerConnection> peer, std::string type, std::string sdp) {
    Completion<void> done;
    peer->setLocalDescription(type, sdp, doneInto(done));
    co_await done;
}

QCoro::Task<void> applyRemoteDescription(std::shared_ptr<RemotePeerConnection> peer, std::string type,
                                         std::string sdp) {
    Completion<void> done;
    peer->setRemoteDescription(type, sdp, doneInto(done));
    co_await done;
}

QCoro::Task<void> addRemoteCandidate(std::shared_ptr<RemotePeerConnection> peer, RemoteIceCandidate candidate) {
    Completion<void> done;
    peer->addIceCandidate(candidate, doneInto(done));
    co_await done;
}

void closeChannelQuietly(const std::shared_ptr<RemoteDataChannel>& channel) {
    if (!channel) return;
    // Closing happens during teardown, where an exception would stop the remaining steps, such as
    // closing the peer connection after the channel.
    try {
        channel->detachHandlers();
        channel->close();
    } catch (...) {
    }
}

Json iceCandidatePayload(const RemoteIceCandidate& candidate) {
    Json payload = Json::object();
    payload["candidate"] = candidate.candidate;
    // Absent optional values are written as explicit nulls, so the payload has the same three keys
    // for every candidate: without a mid and with index 0 it holds "sdp_mid": null and
    // "sdp_mline_index": 0.
    payload["sdp_mid"] = candidate.sdpMid ? Json(*candidate.sdpMid) : Json(nullptr);
    payload["sdp_mline_index"] = candidate.sdpMLineIndex ? Json(*candidate.sdpMLineIndex) : Json(nullptr);
    return payload;
}

RemoteIceCandidate iceCandidateFromPayload(const Json& payload) {
    // Reading and checking the payload is left to the shared candidate reader; its fields are then
    // handed over one for one.
    IceCandidateInit read = readIceCandidate(payload);
    return RemoteIceCandidate{std::move(read.candidate), std::move(read.sdpMid), read.sdpMLineIndex};
}

}  // namespace nurv
