#pragma once
// Timestamps of the strict JSON contracts: the two accepted text forms, the
// server's date-time range and the two forms the server expects back.
// Refusals are ContractFormatError with the field name followed by the text.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <string>
#include <string_view>

namespace nurv {

// The instant must be flagged UTC: else field + " must be UTC".
void requireUtcTimestamp(const Instant& instant, std::string_view field);

// The instant must be flagged UTC with a year from 1 to 9999: else field +
// " must be a UTC timestamp in the server datetime range".
void requireServerDateTimeRange(const Instant& instant, std::string_view field);

// "YYYY-MM-DDTHH:MM:SS[.f{1,6}]" followed by "Z" or "+00:00", naming a real
// instant in the server range; returns it flagged UTC.
Instant readUtcTimestampField(const Json& value, std::string_view field);

// The same date and time followed by "Z" or an offset "+HH:MM" / "-HH:MM";
// returns the instant in UTC.
Instant readZonedTimestampField(const Json& value, std::string_view field);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC, three more digits when the microseconds
// are not zero.
std::string formatUtcIsoTimestamp(const Instant& instant);

// "YYYY-MM-DDTHH:MM:SS+00:00", or with ".ffffff" (six digits) before the
// offset when there is a fraction. A non-UTC instant is refused with
// "timestamp must be UTC".
std::string formatServerUtcTimestamp(const Instant& instant);

}  // namespace nurv
