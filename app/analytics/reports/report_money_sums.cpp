#include "analytics/reports/report_money_sums.h"

#include <cmath>

namespace nurv {

Money MoneyShareTotal::total() const {
    if (!std::isfinite(hundredths_)) return Money();
    return Money::fromKopecks(std::llround(hundredths_ / 100.0));
}

}  // namespace nurv
