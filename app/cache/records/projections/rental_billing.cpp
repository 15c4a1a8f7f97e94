/*
 * Works out what a rental is billed for: the payload's start and planned end give planned minutes,
 * and the paid hours, when positive, take precedence over them for the whole hours and the half
 * hour. Days depend on the tariff and the planned minutes alone. The single-value functions at the
 * end run the full calculation, so a caller needing more than one value is better served by
 * rentalBilledDuration.
 */
#include "cache/records/projections/rental_billing.h"

#include "cache/records/values/row_value_rules.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <cmath>
#include <optional>

namespace nurv {

std::int64_t minutesBetweenTimes(std::string_view start, std::string_view end) {
    const std::optional<Instant> from = Instant::parseIso8601(start);
    const std::optional<Instant> to = Instant::parseIso8601(end);
    if (!from || !to) return 0;
    // The difference counts microseconds. An end before the start gives a negative number, which
    // the billing rules below have to accept.
    return (*to - *from).count() / 60'000'000;
}

std::int64_t billedDaysOf(std::string_view tariffType, std::int64_t plannedMinutes) {
    // Rounds a started day up: 1440 minutes give 2879 / 1440 = 1 day, 1441 give 2880 / 1440 = 2.
    if (normalizedKey(tariffType) == "daily" && plannedMinutes > 0) return (plannedMinutes + 1439) / 1440;
    return 1;
}

std::int64_t billedHoursOf(double paidHours, std::int64_t plannedMinutes) {
    // Paid hours below one give 0 whole hours here, and billedHalfHourOf adds the half: 0.5
    // becomes 0 and 1. Planned minutes behave alike, 45 giving 0 hours and a half hour.
    if (paidHours > 0) return static_cast<std::int64_t>(std::floor(paidHours));
    return plannedMinutes > 0 ? plannedMinutes / 60 : 1;
}

std::int64_t billedHalfHourOf(double paidHours, std::int64_t plannedMinutes) {
    if (paidHours > 0) return paidHours - std::floor(paidHours) >= 0.5 ? 1 : 0;
    // The remainder of a negative number is negative in C++, so it is shifted into 0 to 59: -20
    // becomes 40.
    const std::int64_t rest = ((plannedMinutes % 60) + 60) % 60;
    return rest >= 30 ? 1 : 0;
}

namespace {

double paidHoursOf(const Json& payload) {
    const double hours = toDoubleLenient(rowValue(payload, "paid_hours"));
    // Hours beyond the whole number range read like unreadable ones: their cast to whole hours is undefined.
    return std::isfinite(hours) && std::fabs(hours) < 9.2e18 ? hours : 0;
}

}  // namespace

std::int64_t rentalPlannedMinutes(const Json& payload) {
    return minutesBetweenTimes(coerceRowText(rowValue(payload, "start_time")),
                               coerceRowText(rowValue(payload, "planned_end_time")));
}

RentalBilledDuration rentalBilledDuration(const Json& payload) {
    const std::int64_t planned = rentalPlannedMinutes(payload);
    const double paidHours = paidHoursOf(payload);
    return {billedDaysOf(coerceRowText(rowValue(payload, "tariff_type")), planned), billedHoursOf(paidHours, planned),
            billedHalfHourOf(paidHours, planned)};
}

std::int64_t rentalBilledDays(const Json& payload) { return rentalBilledDuration(payload).days; }

std::int64_t rentalBilledHours(const Json& payload) { return rentalBilledDuration(payload).hours; }

std::int64_t rentalBilledHalfHour(const Json& payload) { return rentalBilledDuration(payload).half_hours; }

}  // namespace nurv
