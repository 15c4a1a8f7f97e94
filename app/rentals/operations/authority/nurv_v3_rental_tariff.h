#pragma once
// A published tariff version: one publication of a tariff by the
// organization's server, bound to the organization, the tariff's stable id,
// the publication, a version number, a validity interval, the points where
// it applies and, optionally, its revenue category. Versions reach the
// application inside the signed tariff schedule; a malformed one is a
// format error with an English text, which makes the schedule unusable.

#include "cache/records/projections/tariff_definition.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kTariffVersionFormat = "nurv.rental_tariff_version.v1";
inline constexpr std::int64_t kTariffVersionMax = 2147483647;
inline constexpr std::size_t kTariffVersionMaxPoints = 512;

struct TariffVersion {
    std::string organization_id;
    std::string tariff_id;
    std::string publication_id;
    std::int64_t version = 1;
    Instant published_at;
    Instant effective_from;
    std::optional<Instant> effective_to;  // none: open-ended
    std::vector<std::string> point_ids;   // distinct, sorted ascending
    TariffDefinition definition;          // enabled
    std::optional<std::string> revenue_category;

    bool operator==(const TariffVersion&) const = default;
};

// True when the version has no end or the trusted instant lies strictly
// before its effective_to (compared in microseconds).
bool isTariffVersionOpenAt(const TariffVersion& version, const Instant& trustedTime);

// Raises FormatError with one of the version's texts, or
// TariffDefinitionInvalid from the definition.
TariffVersion parseTariffVersion(const Json& value);
// Keys in the writing order; effective_to null when open-ended,
// revenue_category only when present, the definition without show_on_site.
Json tariffVersionToJson(const TariffVersion& version);

// The text when the value is a lower-case canonical UUID; else FormatError
// "Invalid canonical UUID".
std::string requireLowercaseUuid(const Json& value);
// A canonical server timestamp as a UTC instant: FormatError "Expected
// canonical server UTC timestamp" for a value that is not such a text,
// "Invalid server timestamp" for one that names no instant or is not how its
// instant is written.
Instant parseCanonicalServerTimestamp(const Json& value);
std::string canonicalServerTimestampText(const Instant& instant);

}  // namespace nurv
