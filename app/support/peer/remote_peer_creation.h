#pragma once
// A session's peer connection: made by the WebRTC stack from the checked
// configuration built with the session's ICE servers.

#include "support/remote_signaling_client.h"
#include "support/remote_webrtc_interfaces.h"

#include <QCoroTask>

#include <memory>

namespace nurv {

QCoro::Task<std::shared_ptr<RemotePeerConnection>> createRemotePeerConnection(
    std::shared_ptr<RemotePeerConnectionFactory> factory, RemoteIceServerProvider iceServers);

}  // namespace nurv
