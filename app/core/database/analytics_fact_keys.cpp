#include "core/database/analytics_fact_keys.h"

namespace nurv {

std::string analyticsFactColumnSum(std::string_view name) { return "COALESCE(SUM(" + std::string(name) + "), 0)"; }

}  // namespace nurv
