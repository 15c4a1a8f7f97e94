/*
 * Tests identifiers, digests and values for strict forms, without trimming or changing case first.
 * The checks report failure by their result and do not throw, so the caller decides whether to
 * refuse with a code.
 */
#include "commands/binding/binding_field_rules.h"

#include "core/errors/errors_pilot.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

namespace nurv {

namespace {

bool bindingRuleIsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

void refuseRuntimeBinding(const std::string& code) { throw NurvV3ClientPilotRuntimeBindingException(code); }

std::string runtimeBindingInvalidCode(std::string_view name) {
    std::string code = "runtime_binding_";
    code += name;
    code += " invalid";
    return code;
}

bool isLowerHexSha256Text(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!bindingRuleIsLowerHex(c)) return false;
    }
    return true;
}

bool isUuidV4Text(std::string_view text) {
    // This comes first because it settles the length before positions 14 and 19 are read, the
    // first digits of the third and fourth groups.
    if (!isLowercaseUuidText(text)) return false;
    const char variant = text[19];
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

bool isBootSessionIdText(std::string_view text) {
    return isLowercaseUuidText(text) && text != "00000000-0000-0000-0000-000000000000";
}

bool isSealReasonCode(std::string_view text) {
    // The empty test must precede front(), which is undefined on an empty view.
    if (text.empty() || text.size() > 80 || text.front() < 'a' || text.front() > 'z') return false;
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

std::optional<Instant> parseExactUtcIsoText(std::string_view text) {
    const std::optional<Instant> instant = Instant::parseIso8601(text);
    // Printing the instant back refuses other spellings of the same moment, such as "+00:00" in
    // place of "Z".
    if (!instant || !instant->isUtc() || formatUtcIsoTimestamp(*instant) != text) return std::nullopt;
    return instant;
}

bool isJsonIntegerEqualTo(const Json& value, std::int64_t number) {
    // Unsigned values are compared as unsigned, since those above INT64_MAX do not fit the signed
    // type. Without the sign test, -1 would be cast to the largest unsigned value and could match
    // it.
    if (value.is_number_unsigned())
        return number >= 0 && value.get<std::uint64_t>() == static_cast<std::uint64_t>(number);
    return value.is_number_integer() && value.get<std::int64_t>() == number;
}

}  // namespace nurv
