#pragma once
// The field checks of the frozen payload contracts, over a normalised
// payload. Refusals are ContractFormatError with the key followed by a fixed
// suffix; lengths count Unicode code points.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace nurv {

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
