#include "navigation/workspace/period_preference_date.h"

#include <cstdio>

namespace nurv {

std::string formatPeriodPreferenceDate(const std::optional<QDate>& date) {
    if (!date || !date->isValid()) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year(), date->month(), date->day());
    return text;
}

}  // namespace nurv
