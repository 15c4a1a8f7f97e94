// The real stack takes the configuration map and the offer options only in
// the forms the sessions send: anything else is refused rather than left to
// the library's defaults.

#include "core/base/json.h"
#include "support/peer/remote_ice_config.h"
#include "webrtc/native_webrtc_stack.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

TEST(NativePeerConfigTest, OnlyTheSessionsFormsAreTaken) {
    host::NativeWebRtcStack stack{host::NativeWebRtcOptions{true}};
    const Json config = peerConnectionConfigFor(Json::array({Json{{"urls", "stun:127.0.0.1:9"}}}));
    std::shared_ptr<RemotePeerConnection> peer = stack.createPeerConnection(config.dump());
    EXPECT_EQ(peer->connectionState(), RemotePeerConnectionState::fresh);
    EXPECT_EQ(peer->signalingState(), RemoteSignalingState::stable);

    struct Case {
        std::string name;
        Json config;
    };
    auto with = [&config](const std::string& key, Json value) {
        Json changed = config;
        changed[key] = std::move(value);
        return changed;
    };
    const std::vector<Case> refused = {
        {"unknown key", with("iceCandidatePoolSize", 4)},
        {"plan b", with("sdpSemantics", "plan-b")},
        {"unknown bundle policy", with("bundlePolicy", "everything")},
        {"unknown server field", with("iceServers", Json::array({Json{{"urls", "stun:127.0.0.1:9"}, {"port", 9}}}))},
        {"urls not texts", with("iceServers", Json::array({Json{{"urls", Json::array({9})}}}))},
    };
    for (const Case& c : refused) {
        EXPECT_THROW(stack.createPeerConnection(c.config.dump()), std::runtime_error) << c.name;
    }
    const auto ignored = [](std::optional<std::string>, std::string) {};
    EXPECT_THROW(peer->createOffer(R"({"mandatory":{"OfferToReceiveScreen":true}})", ignored), std::runtime_error);
    EXPECT_THROW(peer->createOffer(R"({"iceRestart":"yes"})", ignored), std::runtime_error);
    peer->close();
    EXPECT_EQ(peer->signalingState(), RemoteSignalingState::closed);
}

}  // namespace
}  // namespace nurv::testing
