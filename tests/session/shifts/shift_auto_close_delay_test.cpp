// The delay of the daily shift close: 23:59:05 local time, counted in the
// calendar of the given zone.

#include "session/shifts/shift_auto_close_delay.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using namespace std::chrono_literals;

Instant at(const char* iso) { return *Instant::parseIso8601(iso); }

TEST(ShiftAutoCloseDelayTest, AimsAtTheNextCloseTimeOfTheZone) {
    const QTimeZone moscow("Europe/Moscow");
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(moscow.isValid());
    ASSERT_TRUE(berlin.isValid());
    struct Case {
        const char* now;
        const QTimeZone* zone;
        Duration expected;
    };
    const std::vector<Case> cases = {
        {"2026-03-10T23:59:04+03:00", &moscow, 1s},
        {"2026-03-10T23:59:04.250+03:00", &moscow, 750ms},
        {"2026-03-10T23:59:05+03:00", &moscow, 24h},
        {"2026-03-10T23:59:30+03:00", &moscow, 24h - 25s},
        {"2026-03-10T08:00:00+03:00", &moscow, 15h + 59min + 5s},
        // The last day of a month and of a year roll over into the next.
        {"2026-01-31T23:59:10+03:00", &moscow, 24h - 5s},
        {"2026-12-31T23:59:10+03:00", &moscow, 24h - 5s},
        // The night the clocks go forward (29 March in Berlin) is an hour shorter,
        // the night they go back (25 October) an hour longer.
        {"2026-03-28T23:59:05+01:00", &berlin, 23h},
        {"2026-10-24T23:59:05+02:00", &berlin, 25h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(nextAutoShiftCloseDelay(at(c.now), false, *c.zone), std::optional<Duration>(c.expected));
    }
}

TEST(ShiftAutoCloseDelayTest, NextBackendArmsNoTimer) {
    EXPECT_EQ(nextAutoShiftCloseDelay(at("2026-03-10T23:59:04+03:00"), true), std::nullopt);
}

}  // namespace
}  // namespace nurv
