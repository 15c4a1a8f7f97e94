#pragma once
// Command payloads: the checked copy every envelope keeps and the field
// checks of the frozen payload contracts. Refusals are ContractFormatError
// with the English messages below; lengths count Unicode code points.

#include "commands/contracts/contract_field_rules.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr int kCommandPayloadMaxDepth = 20;
inline constexpr int kCommandPayloadMaxNodes = 4096;

// A checked copy of a JSON object in its own key order: depth at most 20
// (the root is 0), at most 4096 values, finite numbers only, and canonical
// UTF-8 JSON of at most 65536 bytes.
Json normalizeCommandPayload(const Json& value);

// Payload field checks; `payload` is a normalised payload object and a
// missing key reads as null.
std::string readPayloadString(const Json& payload, std::string_view key);
std::string readPayloadUuid(const Json& payload, std::string_view key);
Instant readPayloadTimestamp(const Json& payload, std::string_view key);
void requireFrozenValue(const Json& payload, std::string_view key, const Json& frozen);
void requireBoundedOptionalString(const Json& payload, std::string_view key, std::size_t maxCodePoints);
void requireCanonicalPayloadString(const Json& payload, std::string_view key, std::size_t minCodePoints,
                                   std::size_t maxCodePoints);
void requireFrozenPayloadKeys(const Json& payload, const std::set<std::string>& required,
                              const std::set<std::string>& optional = {});

}  // namespace nurv
