#pragma once
// Shared rules of the runtime binding's documents: the coded refusal, the
// text patterns of its identifiers and digests, and the date-time form that
// bindings and records print back identically.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// Raises NurvV3ClientPilotRuntimeBindingException with the code.
[[noreturn]] void refuseRuntimeBinding(const std::string& code);

// "runtime_binding_" + name + " invalid", the code of a field or nested
// object that breaks its rule.
std::string runtimeBindingInvalidCode(std::string_view name);

// 64 lower-case hex digits.
bool isLowerHexSha256Text(std::string_view text);
// Lower-case UUID of version 4 with the RFC variant.
bool isUuidV4Text(std::string_view text);
// Lower-case 8-4-4-4-12 hex of any version, but not the nil UUID.
bool isBootSessionIdText(std::string_view text);
// ^[a-z][a-z0-9_]{0,79}$: invalidation codes and blocked reasons.
bool isSealReasonCode(std::string_view text);

// The instant of a text in the form "YYYY-MM-DDTHH:MM:SS.mmm[uuu]Z" that
// formats back to exactly the same text; nothing for any other text.
std::optional<Instant> parseExactUtcIsoText(std::string_view text);

// True when the value is a JSON integer (not a real) equal to the number.
bool isJsonIntegerEqualTo(const Json& value, std::int64_t number);

}  // namespace nurv
