#include "core/records/ice_candidate.h"

#include <limits>

namespace nurv {

IceCandidateInit readIceCandidate(const Json& payload) {
    if (!payload.is_object()) throw SignalPayloadTypeError("ICE candidate payload is not an object.");
    IceCandidateInit result;

    const Json* candidate = findMember(payload, "candidate");
    if (candidate == nullptr || !candidate->is_string())
        throw SignalPayloadTypeError("ICE candidate payload member candidate must be text.");
    result.candidate = candidate->get<std::string>();

    if (const Json* mid = findMember(payload, "sdp_mid"); mid != nullptr && !mid->is_null()) {
        if (!mid->is_string()) throw SignalPayloadTypeError("ICE candidate payload member sdp_mid must be text.");
        result.sdpMid = mid->get<std::string>();
    }

    if (const Json* index = findMember(payload, "sdp_mline_index"); index != nullptr && !index->is_null()) {
        const std::optional<std::int64_t> value = memberInteger(payload, "sdp_mline_index");
        if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
            throw SignalPayloadTypeError("ICE candidate payload member sdp_mline_index must be an integer.");
        result.sdpMLineIndex = static_cast<int>(*value);
    }
    return result;
}

}  // namespace nurv
