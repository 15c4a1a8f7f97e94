/*
 * Converts between preset keys and day ranges ending today, and builds the category options and
 * checks a choice against them. Today comes from the given clock as a local calendar day, and
 * recognising a preset reuses the same range functions that produce it.
 */
#include "analytics/screens/values/analytics_period.h"

#include "analytics/screens/values/fleet_load.h"
#include "cache/legacy/report_period.h"
#include "core/base/text.h"

#include <algorithm>

namespace nurv {

namespace {

Instant today(const Clock& clock) { return reportCalendarDate(clock.now().toLocal()); }

// QDate carries the step over month and year ends: six days before 3 March is 25 February in a
// common year. If the result has no valid local midnight, the day itself is returned.
Instant daysBefore(const Instant& day, int days) {
    CalendarFields fields = day.fields();
    const QDate date = QDate(fields.year, fields.month, fields.day).addDays(-days);
    fields = CalendarFields{date.year(), date.month(), date.day()};
    return Instant::fromLocalFields(fields).value_or(day);
}

// Here b must already be a local calendar day; only a is reduced to one. A missing moment matches
// no day.
bool sameDay(const std::optional<Instant>& a, const Instant& b) {
    return a && isSameCalendarDay(reportCalendarDate(a->toLocal()), b);
}

}  // namespace

Instant startOfCurrentMonth(const Clock& clock) {
    CalendarFields fields = today(clock).fields();
    return Instant::fromLocalFields(CalendarFields{fields.year, fields.month, 1}).value_or(today(clock));
}

std::optional<std::string> analyticsPeriodKey(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                              const Clock& clock, const std::optional<std::string>& pressed) {
    const Instant now = today(clock);
    if (!sameDay(to, now)) return std::nullopt;
    const bool preset = pressed && (*pressed == "today" || *pressed == "week" || *pressed == "month");
    // Presets can coincide: on the 7th both week and month start on the 1st. The pressed key
    // settles that; without it the order below yields "week".
    if (preset && sameDay(from, analyticsPresetPeriod(*pressed, clock).first)) return *pressed;
    if (sameDay(from, now)) return "today";
    if (sameDay(from, daysBefore(now, 6))) return "week";
    if (sameDay(from, startOfCurrentMonth(clock))) return "month";
    return std::nullopt;
}

std::pair<Instant, Instant> analyticsPresetPeriod(const std::string& key, const Clock& clock) {
    const Instant now = today(clock);
    if (key == "week") return {daysBefore(now, 6), now};
    if (key == "month") return {startOfCurrentMonth(clock), now};
    return {now, now};
}

std::vector<std::string> analyticsCategoryList(const std::vector<InventoryItemRecord>& inventory,
                                               const std::optional<RentalPoint>& point,
                                               const ReportSnapshot* snapshot) {
    std::vector<std::string> names;
    for (const InventoryItemRecord& item : inventory) {
        if (point && !inventoryItemAtPoint(item, *point)) continue;
        names.push_back(analyticsCategoryOfItem(item));
    }
    if (snapshot) {
        for (const CategoryShareRow& load : snapshot->category_loads) {
            std::string name = trimText(load.category);
            if (!name.empty()) names.push_back(std::move(name));
        }
    }
    // Duplicates are removed after a plain sort, because unique drops only adjacent equals. The
    // second sort then orders by lower-cased text, and being stable it keeps names that differ
    // only in case in a fixed order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareUtf16(toLowerText(a), toLowerText(b)) < 0;
    });
    return names;
}

// The match is exact. A choice that left the list, for example after the point changed, falls back
// to none rather than filtering by an absent category.
std::optional<std::string> effectiveAnalyticsCategory(const std::optional<std::string>& chosen,
                                                      const std::vector<std::string>& categories) {
    if (!chosen || std::find(categories.begin(), categories.end(), *chosen) == categories.end()) return std::nullopt;
    return chosen;
}

}  // namespace nurv
