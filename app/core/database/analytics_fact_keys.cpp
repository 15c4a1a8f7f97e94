#include "core/database/analytics_fact_keys.h"

#include <algorithm>

namespace nurv {

bool isAnalyticsDailyFactKey(std::string_view name) {
    return std::find(analyticsDailyFactKeys.begin(), analyticsDailyFactKeys.end(), name) !=
           analyticsDailyFactKeys.end();
}

std::string analyticsFactColumnSum(std::string_view name) { return "COALESCE(SUM(" + std::string(name) + "), 0)"; }

}  // namespace nurv
