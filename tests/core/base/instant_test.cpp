#include "core/base/instant.h"

#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <thread>
#include <vector>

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

// Local fields as Qt's local time gives them (the conversion instants made
// before they kept the zone's spans themselves).
CalendarFields qtLocalFields(std::int64_t micros) {
    const Instant moment = Instant::fromMicrosSinceEpoch(micros, false);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(moment.millisSinceEpoch());
    const std::int64_t microsecond = ((micros % 1000000) + 1000000) % 1000000;
    return {local.date().year(),   local.date().month(),  local.date().day(),           local.time().hour(),
            local.time().minute(), local.time().second(), static_cast<int>(microsecond)};
}

std::string fieldsText(const CalendarFields& f) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%06d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second, f.microsecond);
    return buffer;
}

std::int64_t utcSeconds(int year) { return Instant::fromUtcFields({year, 1, 1})->microsSinceEpoch() / 1000000; }

// Every half hour of a few years, a second before it and the half hour
// itself, so that each side of every change of the zones' offsets is read:
// Moscow's move to UTC+4 in 2011 and back to UTC+3 in 2014, Berlin's summer
// time (and its last years that Qt reads through the C library), Adak's,
// Lord Howe's half-hour summer time, Kiritimati's skipped day of 1995 and
// a zone TZ gives as rules alone.
TEST(InstantLocalFields, AgreeWithQtLocalTimeOnEachSideOfEveryChange) {
    struct Case {
        const char* zone;
        int firstYear;
        int endYear;
    };
    const std::vector<Case> cases = {
        {"Europe/Moscow", 2010, 2016},      {"Europe/Berlin", 2021, 2024},
        {"Europe/Berlin", 2036, 2038},      {"America/Adak", 2021, 2024},
        {"Pacific/Kiritimati", 1994, 1997}, {"Australia/Lord_Howe", 2021, 2024},
        {"Europe/Moscow", 1970, 1971},      {"CET-1CEST,M3.5.0,M10.5.0/3", 2022, 2024},
    };
    for (const Case& c : cases) {
        const testing::ScopedTimeZone zone(c.zone);
        int mismatches = 0;
        for (std::int64_t t = utcSeconds(c.firstYear); t < utcSeconds(c.endYear) && mismatches < 5; t += 1800) {
            for (const std::int64_t second : {t - 1, t}) {
                const std::int64_t micros = second * 1000000 + 250000;
                const CalendarFields ours = Instant::fromMicrosSinceEpoch(micros, false).fields();
                const std::string expected = fieldsText(qtLocalFields(micros));
                if (fieldsText(ours) != expected) {
                    ++mismatches;
                    ADD_FAILURE() << c.zone << " at " << second << ": " << fieldsText(ours) << ", Qt " << expected;
                }
            }
        }
    }
}

// The zone is the process's TZ as it stands at each conversion: a TZ set
// without tzset is followed as Qt's local time follows it.
TEST(InstantLocalFields, FollowTheProcessZoneWhenTzChanges) {
    const testing::ScopedTimeZone moscow("Europe/Moscow");
    const Instant moment = *Instant::parseIso8601("2024-07-01T22:30:00Z");
    EXPECT_EQ(fieldsText(moment.toLocal().fields()), "2024-07-02 01:30:00.000000");
    for (const auto& [zone, expected] :
         std::vector<std::pair<const char*, std::string>>{{"Europe/Berlin", "2024-07-02 00:30:00.000000"},
                                                          {"America/Adak", "2024-07-01 13:30:00.000000"},
                                                          {"Europe/Moscow", "2024-07-02 01:30:00.000000"}}) {
        setenv("TZ", zone, 1);
        EXPECT_EQ(fieldsText(moment.toLocal().fields()), expected) << zone;
        EXPECT_EQ(fieldsText(qtLocalFields(moment.microsSinceEpoch())), expected) << zone;
    }
}

// Threads convert at once (the analytics worker beside the window) and each
// reads the same fields as Qt.
TEST(InstantLocalFields, ThreadsReadTheSameFields) {
    const testing::ScopedTimeZone berlin("Europe/Berlin");
    std::vector<std::int64_t> micros;
    std::vector<std::string> expected;
    for (std::int64_t t = utcSeconds(2023); t < utcSeconds(2025); t += 7 * 3600 + 59) {
        micros.push_back(t * 1000000);
        expected.push_back(fieldsText(qtLocalFields(t * 1000000)));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < mismatches.size(); ++i) {
        threads.emplace_back([&, i] {
            for (std::size_t k = 0; k < micros.size(); ++k) {
                const std::size_t j = (k * (i + 1)) % micros.size();
                if (fieldsText(Instant::fromMicrosSinceEpoch(micros[j], false).fields()) != expected[j]) {
                    ++mismatches[i];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace nurv
