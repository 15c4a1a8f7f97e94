/*
 * Turns tariff kinds plus entered or stored times into lengths in minutes and planned finishes.
 * The kind picks the rule: SUP presets and daily kinds count whole days, night kinds have their
 * own fallback length, and the rest go through half-hour snapping. Bookings are measured
 * separately and are not snapped.
 */
#include "rentals/operations/rules/rental_durations.h"

#include "core/text/flexible_date.h"
#include "rentals/operations/rules/rule_words.h"
#include "rentals/operations/rules/tariff_kinds.h"

#include <QDate>

#include <algorithm>
#include <chrono>

namespace nurv {

namespace {

std::int64_t hoursAndHalf(std::int64_t halfHours, std::int64_t hours) {
    // The half-hour count works as a yes or no: 2 hours with any positive count give 150 minutes.
    // Negative hours count as 0.
    return std::max<std::int64_t>(hours, 0) * 60 + (halfHours > 0 ? 30 : 0);
}

Instant at2200(const QDate& day) {
    const CalendarFields fields{day.year(), day.month(), day.day(), 22, 0, 0, 0};
    // 22:00 exists on every day of the zones in use; fall back to the day's
    // start plus 22 hours when a zone skips it.
    if (std::optional<Instant> local = Instant::fromLocalFields(fields)) return *local;
    const CalendarFields midnight{day.year(), day.month(), day.day(), 0, 0, 0, 0};
    return Instant::fromLocalFields(midnight).value_or(Instant()) + std::chrono::hours(22);
}

}  // namespace

std::int64_t rentalDurationMinutes(std::int64_t days, std::int64_t halfHours, std::int64_t hours,
                                   std::string_view kind) {
    const std::string k = lowerTrim(kind);
    const std::int64_t base = hoursAndHalf(halfHours, hours);
    // Ahead of the preset branch, because this kind takes its length from the entered hours and
    // not from a number of days.
    if (k == "sup_day") return halfHourSnap(base);
    if (isKnownTariffKind(k)) return std::int64_t{supPresetDays(k)} * 1440;
    if (isDailyKindWord(k)) return std::max<std::int64_t>(days, 1) * 1440;
    // The base is a multiple of 30, so 870 minutes (14 h 30 min) applies just when no time was
    // entered.
    if (isNightKindWord(k)) return base >= 30 ? base : 870;
    return halfHourSnap(base);
}

std::int64_t formDurationMinutes(const Instant& start, const Instant& end, std::string_view kind) {
    const std::int64_t m = std::chrono::duration_cast<std::chrono::minutes>(end - start).count();
    if (kind == "night") return m >= 30 ? m : 870;
    return halfHourSnap(m);
}

Duration bookingDuration(const BookingRecord& booking) {
    const std::string k = lowerTrim(booking.tariff_type);
    if (k == "day") return std::chrono::hours(24 * std::max<std::int64_t>(booking.days, 1));
    // Half hours are multiplied here, unlike in hoursAndHalf: 1 hour and 3 half hours make 150
    // minutes.
    const std::int64_t m = booking.hours * 60 + booking.half_hours * 30;
    if (k == "night") return std::chrono::minutes(m >= 30 ? m : 870);
    return std::chrono::minutes(m > 0 ? m : 60);
}

std::int64_t wholeTariffDays(std::int64_t minutes) {
    const std::int64_t snapped = halfHourSnap(minutes);
    // Rounds up: a snapped 1470 minutes gives (1470 + 1439) / 1440 = 2 days, while 1440 gives 1.
    // Zero still counts as one day.
    return std::max<std::int64_t>((snapped + 1439) / 1440, 1);
}

std::int64_t tariffDaysToMinutes(std::int64_t minutes) { return wholeTariffDays(minutes) * 1440; }

Instant rentalEndForTariff(const Instant& start, std::string_view kind) {
    const SupPreset preset = supPreset(kind).value_or(supPresets().front());
    if (!preset.endsInEvening) return start + std::chrono::hours(24 * preset.days);
    const CalendarFields local = start.toLocal().fields();
    QDate day(local.year, local.month, local.day);
    Instant end = at2200(day);
    // A start at 22:00 sharp or later runs to the next evening; a start at 21:45 keeps today's
    // 22:00, which the next check moves to 22:15.
    if (!(end > start)) end = at2200(day.addDays(1));
    if (end - start < std::chrono::minutes(30)) return start + std::chrono::minutes(30);
    return end;
}

std::optional<Instant> parseDateTextLocal(const std::optional<std::string>& text) {
    if (std::optional<Instant> flexible =
            parseFlexibleDate(text ? std::optional<std::string_view>(*text) : std::nullopt)) {
        return flexible->toLocal();
    }
    if (std::optional<Instant> iso = Instant::parseIso8601(text.value_or(std::string()))) return iso->toLocal();
    return std::nullopt;
}

}  // namespace nurv
