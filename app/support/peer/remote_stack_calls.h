#pragma once
// The WebRTC stack's asynchronous operations as tasks: a failure reported by
// the stack is raised as a StateError with its text.

#include "core/base/json.h"
#include "support/remote_webrtc_interfaces.h"

#include <QCoroTask>

#include <memory>
#include <string>

namespace nurv {

QCoro::Task<std::string> createOfferSdp(std::shared_ptr<RemotePeerConnection> peer, Json options);
QCoro::Task<std::string> createAnswerSdp(std::shared_ptr<RemotePeerConnection> peer, Json options);
QCoro::Task<void> applyLocalDescription(std::shared_ptr<RemotePeerConnection> peer, std::string type, std::string sdp);
QCoro::Task<void> applyRemoteDescription(std::shared_ptr<RemotePeerConnection> peer, std::string type, std::string sdp);
QCoro::Task<void> addRemoteCandidate(std::shared_ptr<RemotePeerConnection> peer, RemoteIceCandidate candidate);

// Detaches the channel's handlers and closes it; errors are ignored.
void closeChannelQuietly(const std::shared_ptr<RemoteDataChannel>& channel);

// A signal's ice payload and back.
Json iceCandidatePayload(const RemoteIceCandidate& candidate);
RemoteIceCandidate iceCandidateFromPayload(const Json& payload);

}  // namespace nurv
