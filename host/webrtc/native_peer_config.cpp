/*
 * Turns JSON texts into the library's configuration and offer/answer structures. Each reader
 * parses the text, requires an object at the top and walks its keys, filling a structure that
 * starts with the library's defaults. A key that is left out therefore keeps its default, while an
 * unknown key or a value of the wrong kind throws. Since the structure is returned at the very
 * end, a caller gets a complete result or an exception, never a half-filled one.
 */
#include "webrtc/native_peer_config.h"

#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>

namespace nurv::host {

namespace {

using Json = nlohmann::json;
using Rtc = webrtc::PeerConnectionInterface;

// Maps a word to its enum value by exact, case-sensitive match. A value that is not a text and a
// word missing from the table end in the same exception; the key serves just to name the setting
// in it.
template <typename Value>
Value lookUp(const Json& text, const std::map<std::string, Value>& values, const char* key) {
    if (text.is_string()) {
        const auto found = values.find(text.get<std::string>());
        if (found != values.end()) return found->second;
    }
    throw std::runtime_error(std::string("unsupported WebRTC setting ") + key);
}

// Accepts both forms of the field: "a" becomes a list of one, ["a", "b"] a list of two. An empty
// array passes and gives an empty list, but a single entry that is not a text rejects the whole
// list.
std::vector<std::string> urlsOf(const Json& urls) {
    if (urls.is_string()) return {urls.get<std::string>()};
    std::vector<std::string> list;
    if (!urls.is_array()) throw std::runtime_error("ICE server urls must be texts");
    for (const Json& url : urls) {
        if (!url.is_string()) throw std::runtime_error("ICE server urls must be texts");
        list.push_back(url.get<std::string>());
    }
    return list;
}

Rtc::IceServer iceServerOf(const Json& map) {
    if (!map.is_object()) throw std::runtime_error("ICE server must be an object");
    Rtc::IceServer server;
    for (const auto& [key, value] : map.items()) {
        if (key == "urls") {
            server.urls = urlsOf(value);
        } else if ((key == "username" || key == "credential") && value.is_string()) {
            (key == "username" ? server.username : server.password) = value.get<std::string>();
        } else {
            // A username or credential that is not a text also lands here, so {"username": 5} is
            // refused under its key name.
            throw std::runtime_error("unsupported ICE server field " + key);
        }
    }
    return server;
}

bool flagOf(const Json& value) {
    if (!value.is_boolean()) throw std::runtime_error("WebRTC option must be true or false");
    return value.get<bool>();
}

}  // namespace

Rtc::RTCConfiguration readPeerConfiguration(const std::string& configurationJson) {
    // Malformed JSON leaves here as the parser's own exception, before any setting is looked at.
    const Json config = Json::parse(configurationJson);
    if (!config.is_object()) throw std::runtime_error("WebRTC configuration must be an object");
    Rtc::RTCConfiguration rtc;
    for (const auto& [key, value] : config.items()) {
        if (key == "iceServers") {
            if (!value.is_array()) throw std::runtime_error("iceServers must be a list");
            // Servers keep the order of the list, and one bad entry refuses the whole
            // configuration.
            for (const Json& server : value) rtc.servers.push_back(iceServerOf(server));
        } else if (key == "iceTransportPolicy") {
            rtc.type = lookUp<Rtc::IceTransportsType>(value, {{"all", Rtc::kAll}, {"relay", Rtc::kRelay}},
                                                      "iceTransportPolicy");
        } else if (key == "bundlePolicy") {
            rtc.bundle_policy = lookUp<Rtc::BundlePolicy>(value,
                                                          {{"max-bundle", Rtc::kBundlePolicyMaxBundle},
                                                           {"balanced", Rtc::kBundlePolicyBalanced},
                                                           {"max-compat", Rtc::kBundlePolicyMaxCompat}},
                                                          "bundlePolicy");
        } else if (key == "rtcpMuxPolicy") {
            rtc.rtcp_mux_policy = lookUp<Rtc::RtcpMuxPolicy>(
                value, {{"require", Rtc::kRtcpMuxPolicyRequire}, {"negotiate", Rtc::kRtcpMuxPolicyNegotiate}},
                "rtcpMuxPolicy");
        } else if (key == "sdpSemantics") {
            // One word is accepted here: "unified-plan". Another value, such as "plan-b", throws.
            rtc.sdp_semantics = lookUp<webrtc::SdpSemantics>(
                value, {{"unified-plan", webrtc::SdpSemantics::kUnifiedPlan}}, "sdpSemantics");
        } else {
            throw std::runtime_error("unsupported WebRTC setting " + key);
        }
    }
    return rtc;
}

Rtc::RTCOfferAnswerOptions readOfferAnswerOptions(const std::string& optionsJson) {
    const Json options = Json::parse(optionsJson);
    if (!options.is_object()) throw std::runtime_error("WebRTC options must be an object");
    Rtc::RTCOfferAnswerOptions rtc;
    for (const auto& [key, value] : options.items()) {
        if (key == "iceRestart") {
            rtc.ice_restart = flagOf(value);
        } else if (key == "mandatory" && value.is_object()) {
            for (const auto& [name, flag] : value.items()) {
                if (name == "OfferToReceiveAudio") {
                    // The library holds a number here, so false becomes an explicit 0, which
                    // differs from leaving the name out and keeping the default.
                    rtc.offer_to_receive_audio = flagOf(flag) ? 1 : 0;
                } else if (name == "OfferToReceiveVideo") {
                    rtc.offer_to_receive_video = flagOf(flag) ? 1 : 0;
                } else {
                    throw std::runtime_error("unsupported WebRTC constraint " + name);
                }
            }
        } else {
            // "mandatory" with a value that is not an object is refused here too.
            throw std::runtime_error("unsupported WebRTC option " + key);
        }
    }
    return rtc;
}

}  // namespace nurv::host
