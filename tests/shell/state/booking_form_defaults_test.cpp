// The booking form's proposed start: the whole hour an hour ahead in local
// time.

#include "shell/state/booking_form_defaults.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(BookingFormDefaultsTest, TheProposedStartIsTheWholeHourAnHourFromNow) {
    struct Case {
        CalendarFields now;
        CalendarFields expected;
    };
    const Case cases[] = {
        {{2026, 3, 5, 9, 49, 0, 0}, {2026, 3, 5, 10, 0, 0, 0}},
        {{2026, 3, 5, 10, 0, 0, 0}, {2026, 3, 5, 11, 0, 0, 0}},
        {{2026, 3, 5, 10, 59, 59, 999999}, {2026, 3, 5, 11, 0, 0, 0}},
        // Late in the evening too: the hour an hour ahead, whatever the point's hours.
        {{2026, 3, 5, 22, 10, 0, 0}, {2026, 3, 5, 23, 0, 0, 0}},
        {{2026, 3, 5, 23, 30, 0, 0}, {2026, 3, 6, 0, 0, 0, 0}},
        {{2026, 12, 31, 23, 30, 0, 0}, {2027, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Instant start = proposedBookingStart(*Instant::fromLocalFields(c.now));
        EXPECT_EQ(start, *Instant::fromLocalFields(c.expected)) << c.now.hour << ":" << c.now.minute;
    }
}

}  // namespace
}  // namespace nurv
