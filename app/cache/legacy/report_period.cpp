/*
 * Reduces moments to calendar dates held as local midnights, so that period bounds and report
 * dates compare as plain instants, and turns such dates into keys and labels.
 */
#include "cache/legacy/report_period.h"

#include "core/text/flexible_date.h"

#include <cstdio>
#include <utility>

namespace nurv {

Instant reportCalendarDate(const Instant& moment) {
    // The date is taken as the moment carries it: a UTC moment gives its UTC date, so callers
    // wanting the local day convert with toLocal() first.
    const CalendarFields f = moment.fields();
    CalendarFields day;
    day.year = f.year;
    day.month = f.month;
    day.day = f.day;
    // A day whose local midnight does not exist (a zone jump at midnight)
    // falls back to the first moment of that day that is shown.
    if (auto midnight = Instant::fromLocalFields(day)) return *midnight;
    // Where clocks jump from 00:00 to 01:00, 01:00 starts the day. If that fails too, the result
    // keeps the moment's time of day.
    day.hour = 1;
    return Instant::fromLocalFields(day).value_or(moment.toLocal());
}

LegacyReportPeriod::LegacyReportPeriod(std::optional<Instant> a, std::optional<Instant> b) {
    if (a) from = reportCalendarDate(*a);
    if (b) to = reportCalendarDate(*b);
    // Reversed bounds would refuse every date; 10 May to 1 May becomes 1 May to 10 May.
    if (from && to && *from > *to) std::swap(from, to);
}

bool isSameCalendarDay(const Instant& a, const Instant& b) {
    const CalendarFields x = a.fields();
    const CalendarFields y = b.fields();
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

std::string reportDateKey(const Instant& date) {
    const CalendarFields f = date.fields();
    // Zero padding makes keys of four-digit years sort by date: 7 March 2024 gives "2024-03-07".
    char tail[16];
    std::snprintf(tail, sizeof tail, "-%02d-%02d", f.month, f.day);
    return std::to_string(f.year) + tail;
}

std::string reportPeriodLabel(const LegacyReportPeriod& period, const Clock& clock) {
    if (!period.from && !period.to) return "Все время";
    if (period.from && period.to) {
        if (isSameCalendarDay(*period.from, *period.to)) {
            // The current time is made local first because the comparison looks at the fields as
            // carried.
            if (isSameCalendarDay(*period.from, clock.now().toLocal())) return "Сегодня";
            return formatDateDayMonthYear(*period.from);
        }
        return formatDateDayMonthYear(*period.from) + " - " + formatDateDayMonthYear(*period.to);
    }
    if (period.to) return "до " + formatDateDayMonthYear(*period.to);
    return "с " + formatDateDayMonthYear(*period.from);
}

}  // namespace nurv
