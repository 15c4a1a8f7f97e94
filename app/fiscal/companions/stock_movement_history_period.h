#pragma once
// The period the parts movement history opens with and returns to on its
// reset: the last 31 days, from local midnight 31 days back to today's
// local midnight.

#include "core/base/instant.h"

namespace nurv {

class Clock;

inline constexpr int kStockMovementHistoryDays = 31;

struct StockMovementHistoryPeriod {
    Instant from;
    Instant to;
};

StockMovementHistoryPeriod defaultStockMovementHistoryPeriod(const Clock& clock);

}  // namespace nurv
