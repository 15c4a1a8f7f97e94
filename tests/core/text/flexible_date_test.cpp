#include "core/text/flexible_date.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Tests run with TZ=Europe/Moscow (UTC+3, no daylight saving).

Instant local(int year, int month, int day, int hour = 0, int minute = 0) {
    CalendarFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    fields.minute = minute;
    return *Instant::fromLocalFields(fields);
}

TEST(FlexibleDateTest, ParsesIsoAndDayFirstTextsAsLocalInstants) {
    // 22:00 UTC on 31 December is already 1 January in local time: the
    // local year counts.
    testing::FakeClock clock(*Instant::parseIso8601("2025-12-31T22:00:00Z"));
    const struct {
        const char* text;
        Instant expected;
    } cases[] = {
        {"05.03", local(2026, 3, 5)},
        {"5-3-24", local(2024, 3, 5)},
        {"5/3/1999", local(1999, 3, 5)},
        {"05.03.99", local(2099, 3, 5)},
        {"05.03.024", local(2024, 3, 5)},
        {"5.3-2024", local(2024, 3, 5)},
        {"  05.03.2024\t", local(2024, 3, 5)},
        {"29.02.2024", local(2024, 2, 29)},
        {"31.12.2024", local(2024, 12, 31)},
        {"2024-03-05", local(2024, 3, 5)},
        {"2024-03-05 10:00", local(2024, 3, 5, 10, 0)},
        {"2024-03-05T10:00:00Z", local(2024, 3, 5, 13, 0)},
        {"2024-03-05 10:00:00+05:00", local(2024, 3, 5, 8, 0)},
    };
    for (const auto& c : cases) {
        const auto parsed = parseFlexibleDate(std::string_view(c.text), clock);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->microsSinceEpoch(), c.expected.microsSinceEpoch()) << c.text;
        EXPECT_FALSE(parsed->isUtc()) << c.text;
    }
}

TEST(FlexibleDateTest, RefusesBlankImpossibleAndOtherTexts) {
    testing::FakeClock clock;
    const char* cases[] = {
        "",
        "   ",
        "13.13.2024",
        "0.1.2024",
        "1.0.2024",
        "32.01.2024",
        // A day past the end of its month names no date; it is not carried
        // into the next month.
        "31.04.2024",
        "29.02.2023",
        "31.06",
        "123.1.2024",
        "1.123.2024",
        "1.2.3",
        "1.2.12345",
        "5.3.",
        ".5.3",
        "5,3,2024",
        "05 03 2024",
        "a.b",
        "2024-13-01",
        "2024-03-05 25:00",
        "завтра",
    };
    for (const char* text : cases) {
        EXPECT_EQ(parseFlexibleDate(std::string_view(text), clock), std::nullopt) << text;
    }
    EXPECT_EQ(parseFlexibleDate(std::nullopt, clock), std::nullopt);
}

TEST(FlexibleDateTest, FormatDateDayMonthYearPadsDayAndMonthOnly) {
    EXPECT_EQ(formatDateDayMonthYear(local(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(formatDateDayMonthYear(local(2024, 12, 31, 23, 59)), "31.12.2024");
    EXPECT_EQ(formatDateDayMonthYear(local(999, 1, 2)), "02.01.999");
    // A UTC instant reads in UTC: 22:00 UTC on 4 March.
    EXPECT_EQ(formatDateDayMonthYear(*Instant::parseIso8601("2024-03-04T22:00:00Z")), "04.03.2024");
}

TEST(FlexibleDateTest, FormatCachedTimestampShortWritesLocalTimeOrNothing) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2024-03-05T07:04:00Z", "05.03 10:04"},
        {"  2024-03-05T21:30:00.000Z ", "06.03 00:30"},
        {"2024-03-05 10:00", "05.03 10:00"},
        {"2024-01-09T00:00:00+03:00", "09.01 00:00"},
        {"garbage", ""},
        {"05.03.2024", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatCachedTimestampShort(c.text), c.expected) << c.text;
}

TEST(FlexibleDateTest, FormatShortLocalDateTimeKeepsTextsThatAreNoTimes) {
    // The test main runs in Europe/Moscow (UTC+3).
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2024-03-05T07:04:00Z", "05.03 10:04"},
        {"2024-12-31 23:59", "31.12 23:59"},
        {"2024-03-05", "05.03 00:00"},
        {"2024-03-05T10:04:59.999Z", "05.03 13:04"},
        {"слово", "слово"},
        {" 05.03.2024 ", " 05.03.2024 "},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatShortLocalDateTime(std::string_view(c.text)), c.expected) << c.text;
    EXPECT_EQ(formatShortLocalDateTime(*Instant::parseIso8601("2026-01-01T00:00:00Z")), "01.01 03:00");
}

}  // namespace
}  // namespace nurv
