#include "bookings/rules/date_range.h"

#include "core/text/flexible_date.h"

#include <tuple>

namespace nurv {

namespace {

std::tuple<int, int, int> localDay(const Instant& moment) {
    const CalendarFields fields = moment.toLocal().fields();
    return {fields.year, fields.month, fields.day};
}

}  // namespace

bool isDateWithinRange(const std::vector<std::optional<std::string>>& texts, const std::optional<Instant>& from,
                       const std::optional<Instant>& to, const Clock& clock) {
    if (!from && !to) return true;
    std::optional<Instant> date;
    for (const std::optional<std::string>& text : texts) {
        if (!text) continue;
        date = parseFlexibleDate(*text, clock);
        if (date) break;
    }
    if (!date) return false;
    const auto day = localDay(*date);
    if (from && day < localDay(*from)) return false;
    if (to && day > localDay(*to)) return false;
    return true;
}

}  // namespace nurv
