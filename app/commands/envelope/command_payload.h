#pragma once
// Command payloads: the checked copy every envelope keeps. Refusals are
// ContractFormatError with the English messages below.

#include "commands/fields/contract_field_rules.h"
#include "core/base/json.h"

#include <cstddef>
#include <string>

namespace nurv {

inline constexpr int kCommandPayloadMaxDepth = 20;
inline constexpr int kCommandPayloadMaxNodes = 4096;

// A checked copy of a JSON object in its own key order: depth at most 20
// (the root is 0), at most 4096 values, finite numbers only, and canonical
// UTF-8 JSON of at most 65536 bytes.
Json normalizeCommandPayload(const Json& value);

// The checked copy with the canonical text its bound was measured on.
struct NormalizedCommandPayload {
    Json payload;
    std::string canonicalJson;
};
NormalizedCommandPayload normalizeCommandPayloadWithText(const Json& value);

}  // namespace nurv
