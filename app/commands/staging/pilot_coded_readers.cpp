/*
 * Reads single JSON values strictly and raises a coded problem naming the field when one does not
 * fit. The functions share no state, and the UUID readers return normalised text that callers can
 * compare directly.
 */
#include "commands/staging/pilot_coded_readers.h"

#include "commands/fields/command_syntax.h"
#include "commands/fields/pilot_problem.h"
#include "core/base/text.h"

#include <cstdint>

namespace nurv {

std::int64_t readPilotInteger(const Json& value, std::string_view field) {
    // Unsigned values count as integers too, and 9223372036854775808 would turn negative in the
    // signed conversion below, so it is refused first.
    const bool outOfRange = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX);
    if (!value.is_number_integer() || outOfRange)
        raisePilotProblem("integer_invalid", std::string(field) + " must be an integer.");
    return value.get<std::int64_t>();
}

Instant readPilotUtcTimestamp(const Json& value, std::string_view field) {
    std::optional<Instant> parsed;
    if (value.is_string()) parsed = Instant::parseIso8601(value.get_ref<const std::string&>());
    // A time that parsed but is not UTC is refused, not converted.
    if (!parsed || !parsed->isUtc())
        raisePilotProblem("timestamp_invalid", std::string(field) + " must be an explicit UTC timestamp.");
    return *parsed;
}

std::string requireCanonicalUuid(const Json& value, std::string_view field) {
    const std::string text = value.is_string() ? toLowerText(trimText(value.get_ref<const std::string&>())) : "";
    if (!isCanonicalUuidText(text)) raisePilotProblem("uuid_invalid", std::string(field) + " is not a canonical UUID.");
    return text;
}

std::optional<std::string> readOptionalCanonicalUuid(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    return requireCanonicalUuid(value, field);
}

void requirePilotEntityType(std::string_view entityType) {
    // The emptiness test comes first because it guards the access to the first character.
    // "rental_item" passes, while "_item" and "Rental" fail.
    bool valid = !entityType.empty() && entityType.size() <= 80 && entityType[0] >= 'a' && entityType[0] <= 'z';
    for (const char c : entityType) valid = valid && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!valid) raisePilotProblem("entity_type_invalid", "Entity type is outside the NURV v3 contract.");
}

}  // namespace nurv
