/*
 * Builds a peer connection by checking both dependencies, awaiting the configuration and passing
 * it to the factory as JSON text; a missing piece ends the task with a StateError.
 */
#include "support/peer/remote_peer_creation.h"

#include "core/base/errors.h"
#include "support/peer/remote_ice_config.h"

namespace nurv {

QCoro::Task<std::shared_ptr<RemotePeerConnection>> createRemotePeerConnection(
    std::shared_ptr<RemotePeerConnectionFactory> factory, RemoteIceServerProvider iceServers) {
    if (!factory) throw StateError("WebRTC stack is unavailable");
    if (!iceServers) throw StateError("Remote support ICE servers are unavailable");
    const Json config = co_await buildPeerConnectionConfig(std::move(iceServers));
    std::shared_ptr<RemotePeerConnection> peer = factory->createPeerConnection(config.dump());
    // A factory may report failure by returning null, so callers that get a result can use it
    // without a null check.
    if (!peer) throw StateError("WebRTC did not create a peer connection");
    co_return peer;
}

}  // namespace nurv
