#pragma once
// The period of the legacy report figures and how it is named.

#include "core/base/clock.h"
#include "core/base/instant.h"

#include <optional>
#include <string>

namespace nurv {

// Calendar days at local midnight; an absent bound is open. A period with
// both bounds absent covers all time.
struct LegacyReportPeriod {
    LegacyReportPeriod() = default;
    // The calendar dates of a and b (their own year, month and day); swapped
    // when both are present and the first is after the second.
    LegacyReportPeriod(std::optional<Instant> a, std::optional<Instant> b);

    std::optional<Instant> from;
    std::optional<Instant> to;  // included
};

// "Все время", "Сегодня", one date, "first - second", "до date" or
// "с date", dates as DD.MM.YYYY.
std::string reportPeriodLabel(const LegacyReportPeriod& period, const Clock& clock = Clock::system());

// Same year, month and day of the two instants as they are (no zone
// conversion).
bool isSameCalendarDay(const Instant& a, const Instant& b);

// "2024-05-03": the year as a plain number, month and day with two digits.
std::string reportDateKey(const Instant& date);

// The local midnight of the instant's own calendar day.
Instant reportCalendarDate(const Instant& moment);

}  // namespace nurv
