#include "support/peer/remote_ice_config.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "support/remote_control_messages.h"
#include "support/remote_signaling_client.h"
#include "support/remote_support_records.h"

#include <string_view>

namespace nurv {

namespace {

constexpr std::size_t kMaxIceEntries = 8;
constexpr std::size_t kMaxUrlsPerEntry = 8;
constexpr std::size_t kMaxConfiguredUrls = 4;
constexpr std::size_t kMaxUrlLength = 2048;
constexpr std::size_t kMaxUsernameLength = 200;
constexpr std::size_t kMaxCredentialLength = 256;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "turns:" (TURN over TLS) is as safe as the other two and is what the
// configuration accepts, so the reader keeps it too.
bool hasIceScheme(std::string_view url) {
    return startsWith(url, "stun:") || startsWith(url, "turn:") || startsWith(url, "turns:");
}

IceServerConfig readIceEntry(const Json& entry) {
    if (!entry.is_object()) throw FormatError("Remote support ICE server entry is not an object");
    IceServerConfig server;
    const auto urls = entry.find("urls");
    if (urls != entry.end() && urls->is_array()) {
        for (const Json& url : *urls) {
            if (!url.is_string()) throw FormatError("Remote support ICE server URL is not a text");
            std::string text = trimText(url.get<std::string>());
            if (hasIceScheme(text) && server.urls.size() < kMaxUrlsPerEntry) server.urls.push_back(std::move(text));
        }
    }
    if (server.urls.empty()) throw FormatError("Remote support ICE server has no safe URL");
    server.username = remoteRecordText(entry, "username");
    server.credential = remoteRecordText(entry, "credential");
    return server;
}

std::vector<std::string> checkedUrls(const Json& urls) {
    std::vector<std::string> list;
    if (urls.is_string()) {
        list.push_back(urls.get<std::string>());
    } else if (urls.is_array()) {
        for (const Json& url : urls) {
            if (!url.is_string()) throw RemoteProtocolError("invalid ICE server URLs");
            list.push_back(url.get<std::string>());
        }
    } else {
        throw RemoteProtocolError("invalid ICE server URLs");
    }
    if (list.empty() || list.size() > kMaxConfiguredUrls) throw RemoteProtocolError("invalid ICE server URL count");
    for (const std::string& url : list) {
        if (url.empty() || url.size() > kMaxUrlLength || !hasIceScheme(url)) {
            throw RemoteProtocolError("ICE server URL must use stun, turn, or turns");
        }
    }
    return list;
}

void checkSecretField(const Json& server, const char* key, std::size_t maxLength, const char* message) {
    const auto value = server.find(key);
    if (value == server.end()) return;
    if (!value->is_string()) throw RemoteProtocolError(message);
    const std::size_t length = value->get<std::string>().size();
    if (length < 1 || length > maxLength) throw RemoteProtocolError(message);
}

Json checkedServer(const Json& server) {
    if (!server.is_object() || !server.contains("urls")) {
        throw RemoteProtocolError("invalid callback-provided ICE server fields");
    }
    for (const auto& [key, value] : server.items()) {
        if (key != "urls" && key != "username" && key != "credential") {
            throw RemoteProtocolError("invalid callback-provided ICE server fields");
        }
    }
    Json checked = Json::object();
    checked["urls"] = checkedUrls(server.at("urls"));
    checkSecretField(server, "username", kMaxUsernameLength, "invalid ICE username");
    checkSecretField(server, "credential", kMaxCredentialLength, "invalid ICE credential");
    if (server.contains("username") != server.contains("credential")) {
        throw RemoteProtocolError("ICE username and credential must be present together");
    }
    if (server.contains("username")) {
        checked["username"] = server.at("username");
        checked["credential"] = server.at("credential");
    }
    return checked;
}

}  // namespace

RemoteIceConfig parseRemoteIceConfig(const Json& answer) {
    const Json* list = answer.is_object() && answer.contains("ice_servers") ? &answer.at("ice_servers") : nullptr;
    if (list == nullptr || !list->is_array()) throw FormatError("Remote support ICE config is missing");
    RemoteIceConfig config;
    for (std::size_t i = 0; i < list->size() && i < kMaxIceEntries; ++i) {
        config.servers.push_back(readIceEntry(list->at(i)));
    }
    if (config.servers.empty()) throw FormatError("Remote support ICE config is empty");
    // "expires_at" is read by the server's clients for caching; a session
    // fetches its servers once, so it is not used here.
    return config;
}

Json iceServerMaps(const RemoteIceConfig& config) {
    Json maps = Json::array();
    for (const IceServerConfig& server : config.servers) {
        Json map = Json::object();
        map["urls"] = server.urls;
        if (!server.username.empty()) map["username"] = server.username;
        if (!server.credential.empty()) map["credential"] = server.credential;
        maps.push_back(std::move(map));
    }
    return maps;
}

Json usableIceServers(const Json& servers, const IceServerLog& log) {
    if (!servers.is_array()) return servers;
    Json usable = Json::array();
    std::vector<std::string> leftOut;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const std::string position = "remote support ICE server " + std::to_string(i + 1) + " of " +
                                     std::to_string(servers.size()) + " left out: ";
        if (usable.size() == kMaxConfiguredIceServers) {
            leftOut.push_back(position + "the peer connection takes " + std::to_string(kMaxConfiguredIceServers));
            continue;
        }
        try {
            static_cast<void>(checkedServer(servers[i]));
            usable.push_back(servers[i]);
        } catch (const RemoteProtocolError& error) {
            // what-for-log: the servers left out are logged
            leftOut.push_back(position + error.what());
        }
    }
    if (usable.empty()) return servers;
    if (log)
        for (const std::string& line : leftOut) log(line);
    return usable;
}

QCoro::Task<Json> fetchRemoteIceServers(std::shared_ptr<RemoteSignalingClient> client, IceServerLog log) {
    const Json answer = co_await client->getSessionResource("/ice-config");
    co_return usableIceServers(iceServerMaps(parseRemoteIceConfig(answer)), log);
}

RemoteIceServerProvider iceServerProviderOf(std::shared_ptr<RemoteSignalingClient> client, IceServerLog log) {
    return [client, log = std::move(log)] { return fetchRemoteIceServers(client, log); };
}

Json peerConnectionConfigFor(const Json& servers) {
    if (!servers.is_array() || servers.empty() || servers.size() > kMaxConfiguredIceServers) {
        throw RemoteProtocolError("invalid callback-provided ICE server count");
    }
    Json checked = Json::array();
    for (const Json& server : servers) checked.push_back(checkedServer(server));
    return Json{{"iceServers", std::move(checked)},
                {"iceTransportPolicy", "all"},
                {"bundlePolicy", "max-bundle"},
                {"rtcpMuxPolicy", "require"},
                {"sdpSemantics", "unified-plan"}};
}

QCoro::Task<Json> buildPeerConnectionConfig(RemoteIceServerProvider fetchIceServers) {
    const Json servers = co_await fetchIceServers();
    co_return peerConnectionConfigFor(servers);
}

}  // namespace nurv
