/*
 * Decides whether a record falls inside a list's date bounds by turning moments into local
 * calendar days and comparing those. The bounds are converted through localDayRange, then
 * firstDateWithin picks the record's date from its candidate texts and tests it. A list can share
 * one LocalDays and one range between records, while isDateWithinRange builds both for a single
 * call.
 */
#include "bookings/rules/date_range.h"

#include "core/text/flexible_date.h"

#include <QDateTime>

namespace nurv {

LocalDays::LocalDays() : zone_(QTimeZone::systemTimeZone()) {}

LocalDay LocalDays::of(const Instant& moment) const {
    // Without a usable zone from Qt the day comes from Instant's own local conversion, so a day is
    // still returned.
    if (!zone_.isValid()) {
        const CalendarFields fields = moment.toLocal().fields();
        return {fields.year, fields.month, fields.day};
    }
    const QDate date = QDateTime::fromMSecsSinceEpoch(moment.millisSinceEpoch(), zone_).date();
    return {date.year(), date.month(), date.day()};
}

LocalDayRange localDayRange(const std::optional<Instant>& from, const std::optional<Instant>& to,
                            const LocalDays& days) {
    return {from ? std::optional(days.of(*from)) : std::nullopt, to ? std::optional(days.of(*to)) : std::nullopt};
}

namespace {

// The local day of the first text that reads as a date lies within the range.
template <typename Texts, typename Text>
bool firstDateWithin(const Texts& texts, Text text, const LocalDayRange& range, const LocalDays& days,
                     const Clock& clock) {
    for (const auto& each : texts) {
        const std::optional<std::string>& value = text(each);
        if (!value) continue;
        const std::optional<Instant> date = parseFlexibleDate(*value, clock);
        if (!date) continue;
        const LocalDay day = days.of(*date);
        // The first readable date settles the answer, even when a later text would fit. The tuples
        // compare year, month, then day, so a date at 23:50 on the last day is still inside.
        return (!range.from || day >= *range.from) && (!range.to || day <= *range.to);
    }
    return false;
}

}  // namespace

bool isDateWithinDays(std::initializer_list<const std::optional<std::string>*> texts, const LocalDayRange& range,
                      const LocalDays& days, const Clock& clock) {
    // A record without a readable date passes here, but fails once either end is set.
    if (!range.from && !range.to) return true;
    return firstDateWithin(
        texts, [](const std::optional<std::string>* text) -> const std::optional<std::string>& { return *text; }, range,
        days, clock);
}

bool isDateWithinRange(const std::vector<std::optional<std::string>>& texts, const std::optional<Instant>& from,
                       const std::optional<Instant>& to, const Clock& clock) {
    if (!from && !to) return true;
    const LocalDays days;
    return firstDateWithin(
        texts, [](const std::optional<std::string>& text) -> const std::optional<std::string>& { return text; },
        localDayRange(from, to, days), days, clock);
}

}  // namespace nurv
