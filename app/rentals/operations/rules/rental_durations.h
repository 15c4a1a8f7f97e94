#pragma once
// Rental lengths and planned ends from a tariff kind: the minutes of a form's
// hours, half hours and days, of a period, of a booking, whole tariff days,
// the end of a SUP preset, and the local reading of stored date texts.

#include "cache/records/booking_record.h"
#include "core/base/instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

std::int64_t rentalDurationMinutes(std::int64_t days, std::int64_t halfHours, std::int64_t hours,
                                   std::string_view kind);
// Whole minutes from start to end (toward zero); "night" (as written) keeps
// 30 and more and gives 870 below; other kinds are half-hour snapped.
std::int64_t formDurationMinutes(const Instant& start, const Instant& end, std::string_view kind);
// Not snapped: "day" whole days, "night" 870 minutes below 30, else at least
// 60 minutes when nothing is booked.
Duration bookingDuration(const BookingRecord& booking);
std::int64_t wholeTariffDays(std::int64_t minutes);
std::int64_t tariffDaysToMinutes(std::int64_t minutes);
// Every kind without a preset ends as "sup_day": 22:00 local (the next day
// when that is not after start), but at least 30 minutes after start.
Instant rentalEndForTariff(const Instant& start, std::string_view kind);
// parseFlexibleDate, else the ISO-8601 reading, as a local instant.
std::optional<Instant> parseDateTextLocal(const std::optional<std::string>& text);

}  // namespace nurv
