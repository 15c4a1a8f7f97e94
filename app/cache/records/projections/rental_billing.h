#pragma once
// The billed duration of a rental or a booking: whole days of a daily
// tariff, whole hours and the extra half hour, from the paid hours or the
// planned times.

#include "core/base/json.h"

#include <cstdint>
#include <string_view>

namespace nurv {

// Whole minutes from `start` to `end` (ISO-8601 texts), cut toward zero; 0
// when either does not read.
std::int64_t minutesBetweenTimes(std::string_view start, std::string_view end);

// The rules on a number of planned minutes and the paid hours (0 when none).
std::int64_t billedDaysOf(std::string_view tariffType, std::int64_t plannedMinutes);
std::int64_t billedHoursOf(double paidHours, std::int64_t plannedMinutes);
std::int64_t billedHalfHourOf(double paidHours, std::int64_t plannedMinutes);

// The same on a rental payload: start_time to planned_end_time, tariff_type,
// paid_hours.
std::int64_t rentalPlannedMinutes(const Json& payload);
struct RentalBilledDuration {
    std::int64_t days = 1;
    std::int64_t hours = 1;
    std::int64_t half_hours = 0;
};
// All three from one reading of the payload's times.
RentalBilledDuration rentalBilledDuration(const Json& payload);
std::int64_t rentalBilledDays(const Json& payload);
std::int64_t rentalBilledHours(const Json& payload);
std::int64_t rentalBilledHalfHour(const Json& payload);

}  // namespace nurv
