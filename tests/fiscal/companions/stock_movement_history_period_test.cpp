// The parts movement history's opening period: the last 31 days ending at
// today's local midnight, counted in calendar days in every zone.

#include "fiscal/companions/stock_movement_history_period.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "support/fake_clock.h"

namespace nurv {
namespace {

using testing::FakeClock;

std::string localText(const Instant& instant) { return instant.toLocal().toIso8601(); }

TEST(StockMovementHistoryPeriodTest, TheLastThirtyOneDaysEndAtTodaysLocalMidnight) {
    struct Case {
        const char* zone;
        const char* now;
        const char* from;
        const char* to;
    };
    // 31 March of a common year gives 28 February; Berlin moves its clocks
    // inside that period, New York inside the other.
    const Case cases[] = {
        {"Europe/Moscow", "2026-03-31T15:20:00+03:00", "2026-02-28T00:00:00.000", "2026-03-31T00:00:00.000"},
        {"Europe/Moscow", "2026-03-31T00:00:00+03:00", "2026-02-28T00:00:00.000", "2026-03-31T00:00:00.000"},
        {"Europe/Moscow", "2026-03-30T23:59:59+03:00", "2026-02-27T00:00:00.000", "2026-03-30T00:00:00.000"},
        {"Europe/Moscow", "2028-03-31T12:00:00+03:00", "2028-02-29T00:00:00.000", "2028-03-31T00:00:00.000"},
        {"Europe/Berlin", "2026-03-31T09:00:00+02:00", "2026-02-28T00:00:00.000", "2026-03-31T00:00:00.000"},
        {"America/New_York", "2026-11-15T08:00:00-05:00", "2026-10-15T00:00:00.000", "2026-11-15T00:00:00.000"},
    };
    const std::string zoneBefore = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.now);
        setenv("TZ", c.zone, 1);
        tzset();
        FakeClock clock(*Instant::parseIso8601(c.now));
        const StockMovementHistoryPeriod period = defaultStockMovementHistoryPeriod(clock);
        EXPECT_EQ(localText(period.from), c.from);
        EXPECT_EQ(localText(period.to), c.to);
    }
    setenv("TZ", zoneBefore.c_str(), 1);
    tzset();
}

}  // namespace
}  // namespace nurv
