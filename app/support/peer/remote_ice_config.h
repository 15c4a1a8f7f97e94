#pragma once
// The ICE servers of a remote support session: the server's answer to
// "/ice-config", read leniently and checked, and the peer connection
// configuration built from it with its strict checks.

#include "core/base/json.h"
#include "support/remote_signaling_client.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

struct IceServerConfig {
    std::vector<std::string> urls;  // 1 to 8
    std::string username;           // empty when absent
    std::string credential;         // empty when absent
};

struct RemoteIceConfig {
    std::vector<IceServerConfig> servers;  // 1 to 8
};

// Reads {"ice_servers": [...]}; FormatError "Remote support ICE config is
// missing", "Remote support ICE server has no safe URL" or "Remote support
// ICE config is empty".
RemoteIceConfig parseRemoteIceConfig(const Json& answer);

// The server maps of a config: `urls`, plus `username` and `credential`
// when not empty.
Json iceServerMaps(const RemoteIceConfig& config);

// A line for the log about the servers a session leaves out.
using IceServerLog = std::function<void(const std::string& line)>;

// The most servers the peer connection configuration takes.
inline constexpr std::size_t kMaxConfiguredIceServers = 2;

// The servers a peer connection is given: the first ones that pass the
// configuration's checks, at most kMaxConfiguredIceServers; each one left
// out is told to `log` (its position and why, never its credentials). When
// none passes, the list as it is, so that the configuration says why.
Json usableIceServers(const Json& servers, const IceServerLog& log);

// GET on the session's "/ice-config" with the client's role credentials:
// the usable server maps.
QCoro::Task<Json> fetchRemoteIceServers(std::shared_ptr<RemoteSignalingClient> client, IceServerLog log = {});

RemoteIceServerProvider iceServerProviderOf(std::shared_ptr<RemoteSignalingClient> client, IceServerLog log = {});

// The configuration map of the peer connection (`iceServers`,
// `iceTransportPolicy`, `bundlePolicy`, `rtcpMuxPolicy`, `sdpSemantics`);
// RemoteProtocolError when the servers fail the checks.
Json peerConnectionConfigFor(const Json& servers);
QCoro::Task<Json> buildPeerConnectionConfig(RemoteIceServerProvider fetchIceServers);

}  // namespace nurv
