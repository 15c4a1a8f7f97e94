#include "reports/screens/period/report_period_preference.h"

#include "core/database/ui_preference_store.h"

#include <cstdio>

namespace nurv {

std::string formatReportPeriodPreferenceDate(const std::optional<Instant>& date) {
    if (!date) return {};
    const CalendarFields day = date->toLocal().fields();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

void storeReportPeriod(UiPreferenceStore& store, const std::optional<Instant>& from, const std::optional<Instant>& to) {
    store.persistListFilterValue("reports.date.from", formatReportPeriodPreferenceDate(from));
    store.persistListFilterValue("reports.date.to", formatReportPeriodPreferenceDate(to));
}

}  // namespace nurv
