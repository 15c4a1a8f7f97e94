// The booking form's start values one hour ahead in local time, filled only
// when a field is empty.

#include "shell/state/booking_form_defaults.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(BookingFormDefaultsTest, OneHourAheadWhenAFieldIsEmpty) {
    struct Case {
        BookingFormDateFields given;
        CalendarFields now;
        BookingFormDateFields expected;
    };
    const Case cases[] = {
        {{"", ""}, {2026, 3, 5, 9, 41, 0, 0}, {"2026-03-05", "10:00"}},
        {{"2026-01-01", ""}, {2026, 12, 31, 23, 10, 0, 0}, {"2027-01-01", "00:00"}},  // over the year's end
        {{"", "12:00"}, {2026, 2, 28, 23, 59, 0, 0}, {"2026-03-01", "00:00"}},
        {{"2026-07-01", "18:00"}, {2026, 3, 5, 9, 41, 0, 0}, {"2026-07-01", "18:00"}},  // both set: kept
    };
    for (const Case& c : cases) {
        BookingFormDateFields fields = c.given;
        fillBookingFormDefaults(fields, *Instant::fromLocalFields(c.now));
        EXPECT_EQ(fields.date, c.expected.date) << c.given.date << "|" << c.given.time;
        EXPECT_EQ(fields.time, c.expected.time) << c.given.date << "|" << c.given.time;
    }
}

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
