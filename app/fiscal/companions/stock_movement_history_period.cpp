#include "fiscal/companions/stock_movement_history_period.h"

#include "cache/lists/report_cache_refresh.h"

#include <QDate>

namespace nurv {

StockMovementHistoryPeriod defaultStockMovementHistoryPeriod(const Clock& clock) {
    const Instant today = startOfToday(clock);
    // Calendar days back, so that a clock change inside the period still
    // starts it at a midnight.
    CalendarFields fields = today.toLocal().fields();
    const QDate start = QDate(fields.year, fields.month, fields.day).addDays(-kStockMovementHistoryDays);
    fields.year = start.year();
    fields.month = start.month();
    fields.day = start.day();
    const Instant from =
        Instant::fromLocalFields(fields).value_or(today - std::chrono::hours(24 * kStockMovementHistoryDays));
    return {from, today};
}

}  // namespace nurv
