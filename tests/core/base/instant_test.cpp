#include "core/base/instant.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace nurv {
namespace {

// Tests run with TZ=Europe/Moscow (UTC+3 all year).

TEST(InstantTest, ParsesIsoTextsWithAndWithoutZone) {
    struct Case {
        std::string text;
        std::optional<std::string> utcIso;  // the moment written in UTC
        bool isUtc;
    };
    const std::vector<Case> cases = {
        {"2024-03-05T10:00:00Z", "2024-03-05T10:00:00.000Z", true},
        {"2024-03-05T10:00:00.123456Z", "2024-03-05T10:00:00.123456Z", true},
        {"2024-03-05T10:00:00.1234567Z", "2024-03-05T10:00:00.123457Z", true},
        {"2024-03-05T13:00:00+03:00", "2024-03-05T10:00:00.000Z", true},
        {"2024-03-05T07:30:00-0230", "2024-03-05T10:00:00.000Z", true},
        {"2024-03-05 10:00", "2024-03-05T07:00:00.000Z", false},
        {"2024-03-05", "2024-03-04T21:00:00.000Z", false},
        {"20240305T1000", "2024-03-05T07:00:00.000Z", false},
        {"2024-02-30T00:00:00Z", std::nullopt, false},
        {"2024-13-01", std::nullopt, false},
        {"2024-03-05T24:00:00Z", std::nullopt, false},
        {"2024-03-05T10:00:00Zjunk", std::nullopt, false},
        {"05.03.2024", std::nullopt, false},
        {"", std::nullopt, false},
        {"2024-03-05T10:00:00.", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto parsed = Instant::parseIso8601(c.text);
        if (!c.utcIso) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->isUtc(), c.isUtc) << c.text;
        EXPECT_EQ(parsed->toUtc().toIso8601(), *c.utcIso) << c.text;
    }
}

TEST(InstantTest, WritesLocalAndUtcTextsAndFields) {
    const Instant utc = *Instant::parseIso8601("2024-12-31T22:30:00.000250Z");
    EXPECT_EQ(utc.toIso8601(), "2024-12-31T22:30:00.000250Z");
    const Instant local = utc.toLocal();
    EXPECT_EQ(local.toIso8601(), "2025-01-01T01:30:00.000250");
    EXPECT_EQ(local, utc);  // same moment
    const CalendarFields f = local.fields();
    EXPECT_EQ(f.year, 2025);
    EXPECT_EQ(f.day, 1);
    EXPECT_EQ(f.hour, 1);
    EXPECT_EQ(f.microsecond, 250);
}

TEST(InstantTest, FieldsBuildRealDatesOnly) {
    EXPECT_TRUE(Instant::fromLocalFields({2024, 2, 29, 0, 0, 0, 0}).has_value());
    EXPECT_FALSE(Instant::fromLocalFields({2023, 2, 29, 0, 0, 0, 0}).has_value());
    EXPECT_FALSE(Instant::fromUtcFields({2024, 4, 31, 0, 0, 0, 0}).has_value());
    const Instant midnight = *Instant::fromLocalFields({2024, 3, 5, 0, 0, 0, 0});
    EXPECT_EQ(midnight.toUtc().toIso8601(), "2024-03-04T21:00:00.000Z");
}

// Six-digit years reach beyond the microseconds a 64-bit instant can count
// (about 292 000 years from 1970): such texts name no instant.
TEST(InstantTest, YearsBeyondTheInstantRangeGiveNothing) {
    for (const char* text : {"+412345-01-01T00:00Z", "-412345-01-01T00:00:00Z", "+999999-12-31T23:59:59.999999+23:59",
                             "-999999-01-01", "+300000-01-01T00:00:00Z"}) {
        EXPECT_FALSE(Instant::parseIso8601(text).has_value()) << text;
    }
    EXPECT_FALSE(Instant::fromUtcFields({412345, 1, 1, 0, 0, 0, 0}).has_value());
    const auto far = Instant::parseIso8601("+290000-01-01T00:00:00Z");
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->toIso8601(), "+290000-01-01T00:00:00.000Z");
    const auto early = Instant::parseIso8601("-290000-12-31T23:59:59.5-01:00");
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(Instant::parseIso8601(early->toIso8601()), early);
}

// UTC fields are counted by arithmetic for the years 1..9999: every such
// instant agrees with Qt's own calendar, across leap days, century years,
// the epoch and the range's ends.
TEST(InstantTest, UtcFieldsAgreeWithQtCalendar) {
    const std::vector<CalendarFields> dates = {
        {1, 1, 1, 0, 0, 0, 0},          {1, 12, 31, 23, 59, 59, 999999}, {4, 2, 29, 12, 0, 0, 0},
        {100, 3, 1, 0, 0, 0, 0},        {400, 2, 29, 6, 30, 0, 1},       {1600, 2, 29, 0, 0, 0, 0},
        {1899, 12, 31, 23, 59, 59, 0},  {1900, 2, 28, 1, 2, 3, 4},       {1969, 12, 31, 23, 59, 59, 999999},
        {1970, 1, 1, 0, 0, 0, 0},       {1970, 1, 1, 0, 0, 0, 1},        {2000, 2, 29, 23, 59, 59, 500000},
        {2024, 3, 5, 10, 0, 0, 123456}, {2100, 3, 1, 0, 0, 0, 0},        {9999, 12, 31, 23, 59, 59, 999999},
    };
    std::vector<CalendarFields> all = dates;
    for (int year = 1; year <= 9999; year += 37)
        all.push_back({year, 1 + year % 12, 1 + year % 28, year % 24, 7, 9, 0});
    for (const CalendarFields& f : all) {
        const QDateTime qt(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.microsecond / 1000),
                           QTimeZone::utc());
        const std::optional<Instant> ours = Instant::fromUtcFields(f);
        ASSERT_TRUE(ours.has_value()) << f.year << "-" << f.month << "-" << f.day;
        EXPECT_EQ(ours->microsSinceEpoch(), qt.toMSecsSinceEpoch() * 1000 + f.microsecond % 1000)
            << f.year << "-" << f.month << "-" << f.day;
        EXPECT_TRUE(ours->isUtc());
    }
}

TEST(InstantTest, ArithmeticAndNegativeMicros) {
    const Instant epoch = Instant::fromMicrosSinceEpoch(0);
    const Instant before = epoch - Duration(1);
    EXPECT_EQ(before.toIso8601(), "1969-12-31T23:59:59.999999Z");
    EXPECT_EQ(before.millisSinceEpoch(), -1);
    EXPECT_EQ((epoch + std::chrono::seconds(90)) - epoch, std::chrono::seconds(90));
    EXPECT_LT(before, epoch);
}

}  // namespace
}  // namespace nurv
