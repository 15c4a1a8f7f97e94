/*
 * Turns the JSON of one published tariff version into a TariffVersion and back. Parsing first
 * settles the exact set of keys, then reads the fields one after another and stops at the first
 * that breaks a rule, so the order of the reads decides which text a document with several errors
 * raises. Point ids are sorted on the way in, which later lookups depend on, and times are
 * accepted only in their canonical writing. The UUID and timestamp readers are also open to other
 * callers.
 */
#include "rentals/operations/authority/nurv_v3_rental_tariff.h"

#include "core/base/errors.h"
#include "core/json/contract_readers.h"
#include "rentals/operations/authority/canonical_utc_time.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace nurv {

namespace {

// The keys a version must carry. The optional revenue_category is left out and admitted separately
// in requireTariffVersionKeys.
constexpr std::array<std::string_view, 10> kTariffVersionKeys = {
    "format",       "organization_id", "tariff_id",    "publication_id", "version",
    "published_at", "effective_from",  "effective_to", "point_ids",      "definition",
};
constexpr std::array<std::string_view, 3> kRevenueCategories = {"rental.standard", "rental.night", "rental.daily"};

[[noreturn]] void failTariffVersion(const char* text) { throw FormatError(text); }

// Checks both directions: each listed key is present and no unknown key is. It has to run before
// the fields are read, because indexing a const Json object with a missing key is undefined. An
// open-ended version must therefore still carry effective_to, as null.
void requireTariffVersionKeys(const Json& value) {
    if (!value.is_object()) failTariffVersion("Unsupported tariff version contract");
    for (std::string_view key : kTariffVersionKeys) {
        if (!value.contains(std::string(key))) failTariffVersion("Unsupported tariff version contract");
    }
    for (const auto& [key, member] : value.items()) {
        const bool known = key == "revenue_category" || std::find(kTariffVersionKeys.begin(), kTariffVersionKeys.end(),
                                                                  key) != kTariffVersionKeys.end();
        if (!known) failTariffVersion("Unsupported tariff version contract");
    }
}

// Only a missing key means no category; a key that is present with null is refused like an unknown
// category.
std::optional<std::string> readRevenueCategory(const Json& value) {
    if (!value.contains("revenue_category")) return std::nullopt;
    const Json& category = value["revenue_category"];
    if (!category.is_string() || std::find(kRevenueCategories.begin(), kRevenueCategories.end(),
                                           category.get<std::string>()) == kRevenueCategories.end()) {
        failTariffVersion("Invalid tariff revenue category");
    }
    return category.get<std::string>();
}

std::int64_t readTariffVersionNumber(const Json& value) {
    if (!value.is_number_integer()) failTariffVersion("Invalid tariff version");
    if (value.is_number_unsigned()) {
        // The comparison is made unsigned, before the conversion. Converted first,
        // 18446744073709551615 would turn into -1 and slip under the upper limit.
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(kTariffVersionMax)) {
            failTariffVersion("Invalid tariff version");
        }
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    const std::int64_t number = value.get<std::int64_t>();
    if (number < 1 || number > kTariffVersionMax) failTariffVersion("Invalid tariff version");
    return number;
}

std::vector<std::string> readTariffPointIds(const Json& value) {
    if (!value.is_array() || value.empty() || value.size() > kTariffVersionMaxPoints) {
        failTariffVersion("Invalid tariff point scope");
    }
    std::vector<std::string> ids;
    ids.reserve(value.size());
    for (const Json& id : value) ids.push_back(requireLowercaseUuid(id));
    // Sorting serves two purposes: adjacent_find sees only neighbouring duplicates, and the
    // schedule verifier looks up its point with a binary search. For example b, a, b becomes a, b,
    // b and is refused.
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) failTariffVersion("Duplicate tariff point");
    return ids;
}

}  // namespace

// The end is exclusive: a version whose effective_to equals the given instant is already closed.
// The start is not looked at here, so callers must leave out versions that have not begun.
bool isTariffVersionOpenAt(const TariffVersion& version, const Instant& trustedTime) {
    return !version.effective_to || trustedTime.microsSinceEpoch() < version.effective_to->microsSinceEpoch();
}

std::string requireLowercaseUuid(const Json& value) {
    // The type is tested first so that a number or null raises the FormatError text and not the
    // JSON library's own type error.
    if (!value.is_string() || !isLowercaseUuidText(value.get<std::string>())) {
        failTariffVersion("Invalid canonical UUID");
    }
    return value.get<std::string>();
}

Instant parseCanonicalServerTimestamp(const Json& value) {
    if (!value.is_string()) failTariffVersion("Expected canonical server UTC timestamp");
    const CanonicalUtcTime time = readCanonicalUtcTime(value.get<std::string>());
    if (time.reading == CanonicalUtcTimeReading::notThePattern) {
        failTariffVersion("Expected canonical server UTC timestamp");
    }
    // Past this line the reading is canonical, which is what allows the instant to be dereferenced
    // below.
    if (time.reading != CanonicalUtcTimeReading::canonical) failTariffVersion("Invalid server timestamp");
    return *time.instant;
}

std::string canonicalServerTimestampText(const Instant& instant) { return canonicalUtcTimeText(instant); }

TariffVersion parseTariffVersion(const Json& value) {
    requireTariffVersionKeys(value);
    if (value["format"] != kTariffVersionFormat) failTariffVersion("Unsupported tariff version contract");
    TariffVersion version;
    version.revenue_category = readRevenueCategory(value);
    version.version = readTariffVersionNumber(value["version"]);
    version.point_ids = readTariffPointIds(value["point_ids"]);
    version.effective_from = parseCanonicalServerTimestamp(value["effective_from"]);
    if (!value["effective_to"].is_null()) {
        const Instant to = parseCanonicalServerTimestamp(value["effective_to"]);
        // Needs effective_from, which is why that field is read first. An end equal to the start
        // is refused too, since the interval would contain no instant.
        if (!(to > version.effective_from)) failTariffVersion("Empty tariff interval");
        version.effective_to = to;
    }
    version.definition = parseTariffDefinition(value["definition"]);
    // Keeps the rule that a parsed version holds an enabled definition; a tariff is taken out of
    // use by other means than a disabled version.
    if (!version.definition.enabled) failTariffVersion("Disabled executable tariff");
    version.organization_id = requireLowercaseUuid(value["organization_id"]);
    version.tariff_id = requireLowercaseUuid(value["tariff_id"]);
    version.publication_id = requireLowercaseUuid(value["publication_id"]);
    version.published_at = parseCanonicalServerTimestamp(value["published_at"]);
    return version;
}

// Writes the fields as held, so point_ids come out in sorted order even if the parsed document
// listed them differently.
Json tariffVersionToJson(const TariffVersion& version) {
    Json out = Json::object();
    out["format"] = kTariffVersionFormat;
    out["organization_id"] = version.organization_id;
    out["tariff_id"] = version.tariff_id;
    out["publication_id"] = version.publication_id;
    out["version"] = version.version;
    out["published_at"] = canonicalServerTimestampText(version.published_at);
    out["effective_from"] = canonicalServerTimestampText(version.effective_from);
    // An open end is written as null and not left out, because the parser demands the key.
    out["effective_to"] = version.effective_to ? Json(canonicalServerTimestampText(*version.effective_to)) : Json();
    out["point_ids"] = version.point_ids;
    out["definition"] = tariffDefinitionToVersionJson(version.definition);
    // The opposite of effective_to: the key is omitted when empty, because the parser refuses a
    // null category.
    if (version.revenue_category) out["revenue_category"] = *version.revenue_category;
    return out;
}

}  // namespace nurv
