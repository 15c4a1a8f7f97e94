// The demo's stack gathers a candidate on 127.0.0.1 beside the computer's
// other interfaces, so its two windows on one computer meet with no other
// network.

#include "core/base/json.h"
#include "support/peer/remote_ice_config.h"
#include "support/peer/remote_peer_options.h"
#include "webrtc/native_webrtc_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/async_test.h"

namespace nurv::testing {
namespace {

bool anyOnLoopback(const std::vector<std::string>& candidates);

// The candidates the stack gathers for an offer of one data channel, until
// one is on loopback or gathering is complete (the unanswered STUN server
// holds the completion for tens of seconds).
std::vector<std::string> gatheredCandidates(bool includeLoopback) {
    host::NativeWebRtcOptions options;
    options.includeLoopback = includeLoopback;
    host::NativeWebRtcStack stack{options};
    std::shared_ptr<RemotePeerConnection> peer =
        stack.createPeerConnection(peerConnectionConfigFor(Json::array({Json{{"urls", "stun:127.0.0.1:9"}}})).dump());
    auto candidates = std::make_shared<std::vector<std::string>>();
    auto complete = std::make_shared<bool>(false);
    RemotePeerEvents events;
    events.onIceCandidate = [candidates](RemoteIceCandidate candidate) { candidates->push_back(candidate.candidate); };
    events.onIceGatheringComplete = [complete] { *complete = true; };
    peer->setEventHandlers(std::move(events));
    EXPECT_NE(peer->createDataChannel(controlDataChannelOptions()), nullptr);
    std::string offer;
    bool offered = false;
    peer->createOffer("{}", [&](std::optional<std::string> error, std::string sdp) {
        EXPECT_FALSE(error.has_value()) << error.value_or("");
        offer = std::move(sdp);
        offered = true;
    });
    EXPECT_TRUE(spinUntil([&] { return offered; }));
    bool applied = false;
    peer->setLocalDescription("offer", offer, [&](std::optional<std::string> error) {
        EXPECT_FALSE(error.has_value()) << error.value_or("");
        applied = true;
    });
    EXPECT_TRUE(spinUntil([&] { return applied && (*complete || anyOnLoopback(*candidates)); }));
    peer->detachHandlers();
    peer->close();
    return *candidates;
}

bool anyOnLoopback(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates)
        if (candidate.find(" 127.0.0.1 ") != std::string::npos) return true;
    return false;
}

TEST(LoopbackCandidatesTest, TheDemosStackGathersLoopbackBesideTheOtherInterfaces) {
    EXPECT_TRUE(anyOnLoopback(gatheredCandidates(true)));
}

}  // namespace
}  // namespace nurv::testing
