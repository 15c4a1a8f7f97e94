/*
 * Turns dates into the first moment of their local day and moments into local calendar days,
 * remembering what it learned for the object's life. A moment's UTC day picks a remembered offset,
 * and plain integer arithmetic gives the date; a day without one steady offset goes through the
 * full conversion.
 */
#include "analytics/workbook/local_day_memo.h"

namespace nurv {

namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
constexpr std::int64_t kUnixEpochJulianDay = 2'440'588;

// Rounds down where C++ division truncates: floorDiv(-1, kMicrosPerDay) is -1, so a moment just
// before 1970 falls on the previous day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

QDate dateOfDayNumber(std::int64_t daysSinceEpoch) {
    return QDate::fromJulianDay(daysSinceEpoch + kUnixEpochJulianDay);
}

QDate localDateDirect(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

// Local wall clock minus UTC at a moment, in microseconds.
std::optional<std::int64_t> localOffsetAt(std::int64_t micros) {
    CalendarFields wall = Instant::fromMicrosSinceEpoch(micros, false).fields();
    // Both sides of the subtraction drop the fraction of a second, so none leaks into the offset.
    wall.microsecond = 0;
    const std::optional<Instant> asUtc = Instant::fromUtcFields(wall);
    if (!asUtc) return std::nullopt;
    const std::int64_t wholeSecond = floorDiv(micros, 1'000'000) * 1'000'000;
    return asUtc->microsSinceEpoch() - wholeSecond;
}

}  // namespace

Instant LocalDayMemo::midnightOf(const QDate& date) {
    const std::int64_t key = date.toJulianDay();
    if (const auto found = midnights_.find(key); found != midnights_.end()) return found->second;
    CalendarFields fields;
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    std::optional<Instant> midnight = Instant::fromLocalFields(fields);
    if (!midnight) {
        fields.hour = 1;
        midnight = Instant::fromLocalFields(fields);
    }
    const Instant value = midnight.value_or(Instant());
    midnights_.emplace(key, value);
    return value;
}

std::optional<std::int64_t> LocalDayMemo::steadyOffsetOfUtcDay(std::int64_t utcDay) {
    if (const auto found = dayOffsets_.find(utcDay); found != dayOffsets_.end()) return found->second;
    const std::optional<std::int64_t> atStart = localOffsetAt(utcDay * kMicrosPerDay);
    const std::optional<std::int64_t> atEnd = localOffsetAt((utcDay + 1) * kMicrosPerDay - 1'000'000);
    std::optional<std::int64_t> steady;
    // Otherwise the empty answer is remembered too, and localDateOf converts that day's moments
    // one by one.
    if (atStart && atEnd && *atStart == *atEnd) steady = *atStart;
    dayOffsets_.emplace(utcDay, steady);
    return steady;
}

QDate LocalDayMemo::localDateOf(const Instant& moment) {
    const std::int64_t micros = moment.microsSinceEpoch();
    const std::optional<std::int64_t> offset = steadyOffsetOfUtcDay(floorDiv(micros, kMicrosPerDay));
    if (!offset) return localDateDirect(moment);
    // With an offset of +3 h, 22:30 UTC becomes 01:30 and the division yields the next day.
    return dateOfDayNumber(floorDiv(micros + *offset, kMicrosPerDay));
}

}  // namespace nurv
