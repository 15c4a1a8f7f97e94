#pragma once
// Day-first dates as users read and type them, and the tolerant parser for
// typed and stored dates.

#include "core/base/clock.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// "DD.MM.YYYY" from the instant's calendar fields in its own zone; the year
// is written as a plain number.
std::string formatDateDayMonthYear(const Instant& date);

// A stored ISO-8601 timestamp as "DD.MM HH:MM" in local time; the empty
// text when it does not parse.
std::string formatCachedTimestampShort(std::string_view text);

// The short local date and time of journal and history rows: "DD.MM HH:MM"
// of the moment in local time, without year and seconds (the fifth of March
// at 10:04 gives "05.03 10:04").
std::string formatShortLocalDateTime(const Instant& moment);
// The same for an ISO-8601 text (a zone-less text is local time); a text
// that does not parse comes back unchanged.
std::string formatShortLocalDateTime(std::string_view text);

// "DD.MM.YYYY HH:MM" of the moment in local time (the fifth of March 2026 at
// 10:04 gives "05.03.2026 10:04").
std::string formatLocalDateTimeMinutes(const Instant& moment);

// Reads a typed or stored date as a local instant:
// - ISO-8601 ("2024-03-05", "2024-03-05 10:00", with or without a zone);
// - day-first "D.M", "D.M.YY" or "D.M.YYYY" with ".", "/" or "-" between
//   the parts, at local midnight. Without a year the current local year of
//   `clock` is taken; two-digit years are in 2000..2099.
// Nothing for blank text, impossible dates (13.13.2024, 31.04.2024) and
// anything else.
std::optional<Instant> parseFlexibleDate(std::optional<std::string_view> text, const Clock& clock = Clock::system());

}  // namespace nurv
