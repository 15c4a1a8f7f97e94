/*
 * Compares the remembered day lookups of LocalDayMemo with plain conversions that remember
 * nothing, in time zones around their clock changes. The zone is set for the whole process through
 * TZ, so each window gets a new memo and the former setting is put back at the end.
 */
#include "analytics/workbook/local_day_memo.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cstdlib>
#include <ctime>
#include <string>

namespace nurv {
namespace {

QDate directLocalDate(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

// Where the clock skips midnight, the conversion yields no value and the day begins at 01:00, as
// in Santiago on 2022-09-11.
Instant directFirstMoment(const QDate& date) {
    CalendarFields fields;
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    if (std::optional<Instant> midnight = Instant::fromLocalFields(fields)) return *midnight;
    fields.hour = 1;
    return Instant::fromLocalFields(fields).value_or(Instant());
}

TEST(LocalDayMemoTest, AnswersAsTheDirectConversionAcrossClockChanges) {
    // Summer time starting and ending (Berlin), a half-hour shift (Lord
    // Howe), midnight skipped (Santiago, 2022-09-11), Moscow's 2011 and 2014
    // offset changes; every 20 minutes over the days around each change, in
    // a memo that has already seen the neighbouring days.
    struct Window {
        const char* zone;
        const char* from;
    };
    const Window windows[] = {
        {"Europe/Berlin", "2026-03-28T00:00:00Z"},       {"Europe/Berlin", "2026-10-24T00:00:00Z"},
        {"Australia/Lord_Howe", "2026-04-03T00:00:00Z"}, {"America/Santiago", "2022-09-09T00:00:00Z"},
        {"America/Santiago", "2022-04-01T00:00:00Z"},    {"Europe/Moscow", "2011-03-25T00:00:00Z"},
        {"Europe/Moscow", "2014-10-24T00:00:00Z"},       {"UTC", "2026-05-01T00:00:00Z"},
    };
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string zoneBefore = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    for (const Window& window : windows) {
        setenv("TZ", window.zone, 1);
        tzset();
        // Created after the zone is set, so it holds no answers from the previous zone.
        LocalDayMemo memo;
        const Instant start = *Instant::parseIso8601(window.from);
        // 288 steps of 1,200,000,000 microseconds, or 20 minutes, cover four days.
        for (int step = 0; step < 4 * 24 * 3; ++step) {
            const Instant moment = Instant::fromMicrosSinceEpoch(start.microsSinceEpoch() + step * 1'200'000'000LL);
            SCOPED_TRACE(std::string(window.zone) + " " + moment.toIso8601());
            EXPECT_EQ(memo.localDateOf(moment), directLocalDate(moment));
        }
        // Seven days, from one before the start to five after it.
        for (QDate day = directLocalDate(start).addDays(-1); day <= directLocalDate(start).addDays(5);
             day = day.addDays(1)) {
            SCOPED_TRACE(std::string(window.zone) + " " + day.toString(Qt::ISODate).toStdString());
            EXPECT_EQ(memo.midnightOf(day), directFirstMoment(day));
            EXPECT_EQ(memo.midnightOf(day), directFirstMoment(day));  // remembered
        }
    }
    setenv("TZ", zoneBefore.c_str(), 1);
    tzset();
}

}  // namespace
}  // namespace nurv
