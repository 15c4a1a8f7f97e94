#pragma once
// The ICE candidate carried by a remote support signal ("ice" kind).

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/value_equality.h"

#include <optional>
#include <string>

namespace nurv {

// A signalling payload member that is missing or of the wrong JSON type.
class SignalPayloadTypeError : public FormatError {
public:
    using FormatError::FormatError;
};

struct IceCandidateInit {
    std::string candidate;
    std::optional<std::string> sdpMid;
    std::optional<int> sdpMLineIndex;

    bool operator==(const IceCandidateInit&) const = default;
    std::size_t hash() const { return hashFields(candidate, sdpMid, sdpMLineIndex); }
};

// Reads `candidate` (text, required), `sdp_mid` (text or absent) and
// `sdp_mline_index` (integer or absent) of the payload object; null counts
// as absent for the two optional members. Throws SignalPayloadTypeError.
IceCandidateInit readIceCandidate(const Json& payload);

}  // namespace nurv
