#include "cache/legacy/legacy_report_rules.h"
#include "cache/legacy/legacy_report_rows.h"
#include "cache/legacy/legacy_report_sql.h"
#include "cache/legacy/report_period.h"
#include "core/sqlite/sqlite_database.h"
#include "core/words/word_key.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// The fields of the repair and rental records that the report rules read.
struct Repair {
    Money price;
    Money labor_amount;
    Money parts_amount;
    bool amount_split_explicit = false;
    std::string payment_status = "unpaid";
    std::optional<std::string> created_at;
    std::optional<std::string> closed_at;
    std::optional<std::string> updated_at;
    std::optional<std::int64_t> employee_id;
    std::string admin_name;
    std::string parts_ids;
};

// Without dates by default, so an untouched Rental falls into no bounded period.
struct Rental {
    std::string tariff_type = "hourly";
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    std::optional<std::string> closed_at;
    std::optional<std::string> created_at;
};

// Midnight, or the given hour, in the process's time zone. The result is dereferenced unchecked,
// so the fields must form a real local time.
Instant localDay(int year, int month, int day, int hour = 0) {
    return *Instant::fromLocalFields({year, month, day, hour, 0, 0, 0});
}

TEST(LegacyReportPeriod, SwapsReversedBoundsAndCutsToDays) {
    // The bounds arrive reversed and with hours. The period must swap them and drop 15:00 and
    // 09:00, so that whole days are compared.
    const LegacyReportPeriod period(localDay(2024, 5, 10, 15), localDay(2024, 5, 1, 9));
    EXPECT_EQ(period.from, localDay(2024, 5, 1));
    EXPECT_EQ(period.to, localDay(2024, 5, 10));
    EXPECT_EQ(reportPeriodLabel(period), "01.05.2024 - 10.05.2024");
}

TEST(LegacyReportPeriod, Labels) {
    // The clock is fixed at noon on 3 May, because the label for today depends on the current day.
    testing::FakeClock clock(localDay(2024, 5, 3, 12));
    EXPECT_EQ(reportPeriodLabel(LegacyReportPeriod(), clock), "Все время");
    EXPECT_EQ(reportPeriodLabel(LegacyReportPeriod(localDay(2024, 5, 3, 8), localDay(2024, 5, 3, 20)), clock),
              "Сегодня");
    // A single day other than today is labelled with one date, not with a range of two equal ones.
    EXPECT_EQ(reportPeriodLabel(LegacyReportPeriod(localDay(2024, 4, 30), localDay(2024, 4, 30)), clock), "30.04.2024");
    EXPECT_EQ(reportPeriodLabel(LegacyReportPeriod(localDay(2024, 4, 30), std::nullopt), clock), "с 30.04.2024");
    EXPECT_EQ(reportPeriodLabel(LegacyReportPeriod(std::nullopt, localDay(2024, 4, 30)), clock), "до 30.04.2024");
}

TEST(LegacyReportPeriod, DayHelpers) {
    EXPECT_EQ(reportDateKey(localDay(2024, 5, 3)), "2024-05-03");
    EXPECT_TRUE(isSameCalendarDay(localDay(2024, 5, 3, 1), localDay(2024, 5, 3, 23)));
    // The same day number in another month: comparing the day of the month alone would pass this
    // wrongly.
    EXPECT_FALSE(isSameCalendarDay(localDay(2024, 5, 3), localDay(2024, 6, 3)));
}

TEST(LegacyReportSql, PaymentTypeWordsAreBound) {
    // The words become bound arguments, so the quote in O'Neil cannot end an SQL literal. The
    // third word is Наличные with its UTF-8 bytes read as CP1251, a garbled form that needs its
    // own comparison.
    const SqlCondition condition = paymentTypeOrFilter({"cash", "O'Neil", misdecodeUtf8AsCp1251("Наличные")});
    EXPECT_EQ(condition.sql, "(payment_type = ? OR payment_type = ? OR payment_type = ?)");
    ASSERT_EQ(condition.arguments.size(), 3u);
    EXPECT_EQ(condition.arguments[1], Json("O'Neil"));
    // With no words the filter is the constant 0, false in SQLite. It selects nothing and still
    // leaves a valid condition to join with others.
    EXPECT_EQ(paymentTypeOrFilter({}).sql, "(0)");
    EXPECT_EQ(sqlPlaceholders(3), "?, ?, ?");
    EXPECT_EQ(sqlPlaceholders(0), "");
    EXPECT_EQ(wrapInParentheses("a = 1"), "(a = 1)");

    auto db = SqliteDatabase::open(":memory:");
    db->executeScript("CREATE TABLE income_cache (id INTEGER PRIMARY KEY, payment_type TEXT)");
    db->execute("INSERT INTO income_cache (id, payment_type) VALUES (1, 'cash'), (2, 'O''Neil'), (3, 'card')");
    const auto rows =
        db->query("SELECT id FROM income_cache WHERE " + condition.sql + " ORDER BY id", condition.arguments);
    // Rows 1 and 2 match; the garbled word matches no row and card was not asked for.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("id"), Json(2));
}

TEST(LegacyReportSql, EncashmentFiltersCompareTrimmedExactly) {
    auto db = SqliteDatabase::open(":memory:");
    db->executeScript("CREATE TABLE expense_cache (id INTEGER PRIMARY KEY, category TEXT)");
    // The trailing blank of row 1 is ignored, but a longer text (row 2) or different letter case
    // (row 3) is not encashment. Row 4 matters for the negated filter: in SQL a comparison with
    // NULL is neither true nor false, so a plain inequality would lose that row from both lists.
    db->execute(
        "INSERT INTO expense_cache (id, category) VALUES (1, 'Инкассация '), (2, 'инкассация наличных'), "
        "(3, 'ИнКассация'), (4, NULL), (5, 'Withdrawal')");
    const auto idsWhere = [&](bool encashment) {
        // A condition with its own argument comes first, so the filters have to append their
        // arguments in the order of their placeholders.
        std::vector<std::string> conditions{"id > ?"};
        std::vector<Json> arguments{0};
        if (encashment) {
            addEncashmentCategoryFilter(conditions, arguments);
        } else {
            addNonEncashmentCategoryFilter(conditions, arguments);
        }
        std::string where;
        // Each condition gets its own parentheses, because AND binds tighter than OR and an OR
        // inside one would otherwise take in its neighbours.
        for (const std::string& condition : conditions) {
            where += (where.empty() ? "" : " AND ") + wrapInParentheses(condition);
        }
        std::vector<std::int64_t> ids;
        for (const Json& row : db->query("SELECT id FROM expense_cache WHERE " + where + " ORDER BY id", arguments)) {
            ids.push_back(row.at("id").get<std::int64_t>());
        }
        return ids;
    };
    // The two lists split the five rows with no overlap and no gap.
    EXPECT_EQ(idsWhere(true), (std::vector<std::int64_t>{1, 5}));
    EXPECT_EQ(idsWhere(false), (std::vector<std::int64_t>{2, 3, 4}));
}

TEST(LegacyReportRows, ReadLenientlyWithoutCashDefault) {
    // The id is text, the amount has a decimal comma (10,5 becomes 1050 kopecks), employee 0 means
    // no employee, and the numeric entity id turns into text. The missing payment type stays
    // empty.
    const auto expense = readReportExpenseRow(
        Json{{"id", "3"}, {"amount", "10,5"}, {"employee_id", 0}, {"entity_id", 5}, {"category", "Хоз"}});
    EXPECT_EQ(expense.id, 3);
    EXPECT_EQ(expense.payment_type, "");
    EXPECT_EQ(expense.amount, Money::fromKopecks(1050));
    EXPECT_EQ(expense.employee_id, std::nullopt);
    EXPECT_EQ(expense.entity_id, std::optional<std::string>("5"));
    EXPECT_EQ(expense.shift_id, std::nullopt);

    // A fractional id is cut, not rounded: 4.7 gives 4.
    const auto income = readReportIncomeRow(Json{{"id", 4.7}, {"employee_id", "12"}, {"payment_type", "Карта"}});
    EXPECT_EQ(income.id, 4);
    EXPECT_EQ(income.employee_id, 12);
    EXPECT_FALSE(isCashIncome(income));
    // The reader leaves a missing payment type empty, and it is the cash rule that counts such
    // income as cash. The garbled spelling of Наличные counts too.
    EXPECT_TRUE(isCashIncome(readReportIncomeRow(Json{{"id", 1}})));
    EXPECT_TRUE(isCashIncome(readReportIncomeRow(Json{{"payment_type", misdecodeUtf8AsCp1251("Наличные")}})));
}

TEST(LegacyReportRules, CountsIdsAndPricesParts) {
    // Digits are picked out whatever stands between them, so the x before 7 does not hide it.
    // Repeats are counted, because the same part may be used twice in a repair.
    const auto counts = countIdsInText("5, 5; x7");
    EXPECT_EQ(counts, (std::map<std::int64_t, int>{{5, 2}, {7, 1}}));
    EXPECT_EQ(countIdsInText("3,3,12"), (std::map<std::int64_t, int>{{3, 2}, {12, 1}}));
    EXPECT_TRUE(countIdsInText("").empty());
    // The first number exceeds a 64-bit integer. It is dropped, and reading goes on to the 4.
    EXPECT_EQ(countIdsInText("99999999999999999999,4"), (std::map<std::int64_t, int>{{4, 1}}));
    // Part 5 is counted twice, 2 x 30000 = 60000 kopecks. Part 7 has no known price and adds
    // nothing.
    EXPECT_EQ(repairPartsCost("5, 5; x7", {{5, Money::fromKopecks(30000)}}), Money::fromKopecks(60000));
    EXPECT_EQ(repairPartsCost("1,2", {{1, Money::fromKopecks(10)}, {2, Money::fromKopecks(20)}}),
              Money::fromKopecks(30));
}

TEST(LegacyReportRules, PaidStatusAndPriceSum) {
    Repair paid;
    // Blanks and the capital letter do not matter for the paid status. The sum below takes no
    // notice of the status and adds 10 and 20.
    paid.payment_status = " Оплачено ";
    paid.price = Money::fromKopecks(10);
    Repair other;
    other.payment_status = "partial";
    other.price = Money::fromKopecks(20);
    EXPECT_TRUE(isPaidRepairStatus(paid));
    EXPECT_FALSE(isPaidRepairStatus(other));
    EXPECT_EQ(sumRepairPrices(std::vector<Repair>{paid, other}), Money::fromKopecks(30));
}

TEST(LegacyReportRules, RepairPeriod) {
    const LegacyReportPeriod may3(localDay(2024, 5, 3), localDay(2024, 5, 3));
    Repair repair;
    repair.created_at = "2024-05-01T10:00:00Z";
    repair.updated_at = "2024-05-03T10:00:00Z";
    // Without a closing date the update on 3 May is preferred to the creation on 1 May, and the
    // result is cut to the local day.
    EXPECT_EQ(repairReportDate(repair), localDay(2024, 5, 3));
    EXPECT_TRUE(repairInPeriod(repair, may3));
    repair.closed_at = "2024-05-02T22:30:00Z";  // 3 May 01:30 in Moscow
    // Holds where local time is at least an hour and a half ahead of UTC, which is what carries
    // 22:30 over midnight.
    EXPECT_TRUE(repairInPeriod(repair, may3));
    repair.closed_at = "2024-05-04T10:00:00Z";
    // Once the repair has a closing date, that date decides, even though updated_at still lies
    // inside the period.
    EXPECT_FALSE(repairInPeriod(repair, may3));
    EXPECT_TRUE(repairInPeriod(repair, LegacyReportPeriod(localDay(2024, 5, 4), std::nullopt)));

    Repair undated;
    // Unreadable text counts as no date. Such a repair belongs to the unbounded period alone,
    // since it cannot be placed within any bounds.
    undated.closed_at = "вчера";
    EXPECT_FALSE(repairReportDate(undated).has_value());
    EXPECT_FALSE(repairInPeriod(undated, may3));
    EXPECT_TRUE(repairInPeriod(undated, LegacyReportPeriod()));
}

// The quick refusal of candidates dated far outside the period gives the
// answer of the full reading: a written offset moves the local day off the
// date the text starts with, and unreadable candidates are passed over.
TEST(LegacyReportRules, CandidatesInPeriodAgreeWithTheirReportDate) {
    using Texts = std::vector<std::optional<std::string>>;
    // The cases below keep pointers to these periods, so they must be named objects that outlive
    // the table.
    const LegacyReportPeriod may2(localDay(2024, 5, 2), localDay(2024, 5, 2));
    const LegacyReportPeriod fromMay2(localDay(2024, 5, 2), std::nullopt);
    const LegacyReportPeriod toMay2(std::nullopt, localDay(2024, 5, 2));
    // Texts stand in order of preference. The first readable one decides even if a later one would
    // fit: 20 April before 2 May gives false for 2 May, but if the first has hour 25 it is skipped
    // and 2 May counts.
    const struct {
        Texts texts;
        const LegacyReportPeriod* period;
        bool in;
    } cases[] = {
        {{"2024-05-01T23:30:00-12:00"}, &may2, true},  // 2 May 11:30 UTC
        {{"2024-05-03T00:30:00+14:00"}, &may2, true},  // 2 May 10:30 UTC
        {{"2024-05-03T00:30:00+14:00"}, &toMay2, true},
        {{"2024-05-01T23:30:00-12:00"}, &fromMay2, true},
        {{"2024-05-01T10:00:00"}, &may2, false},
        {{"2024-04-20T10:00:00", "2024-05-20T10:00:00"}, &may2, false},
        {{"2024-04-20T10:00:00"}, &fromMay2, false},
        {{"2024-05-20T10:00:00"}, &toMay2, false},
        {{"2024-02-30T10:00:00", "2024-05-02T10:00:00"}, &may2, true},  // no such day: the next one counts
        {{"2024-04-20T25:00:00", "2024-05-02T10:00:00"}, &may2, true},
        {{"2024-04-20 garbage", "2024-05-02T10:00:00"}, &may2, true},
        {{"2024-04-20T10:00:00", "2024-05-02T10:00:00"}, &may2, false},  // the first readable one decides
        {{std::nullopt, "  2024-05-02T10:00:00  "}, &may2, true},
        {{"20240502T100000"}, &may2, true},
        {{"вчера", std::nullopt}, &may2, false},
        {{std::nullopt}, &may2, false},
    };
    // The same cases run without and with a LoadedReportZone object alive. Holding one may not
    // change an answer.
    for (const bool zoneLoadedOnce : {false, true}) {
        std::optional<LoadedReportZone> zone;
        if (zoneLoadedOnce) zone.emplace();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.texts.front().value_or("null") + (zoneLoadedOnce ? " zone loaded once" : ""));
            std::vector<const std::optional<std::string>*> pointers;
            for (const auto& text : c.texts) pointers.push_back(&text);
            // The candidates are passed as a braced list, whose length is fixed at compile time,
            // so the vector is unpacked by the size checks below. A case with three texts would
            // need a branch of its own.
            const auto check = [&](auto... candidates) {
                // The first call is the quick route and the second reads the date in full.
                // Comparing both with the expected value also proves that they agree.
                EXPECT_EQ(reportCandidatesInPeriod({candidates...}, *c.period), c.in);
                EXPECT_EQ(reportDateInPeriod(firstReportDate({candidates...}), *c.period), c.in);
            };
            if (pointers.size() == 1) check(pointers[0]);
            if (pointers.size() == 2) check(pointers[0], pointers[1]);
        }
    }
}

TEST(LegacyReportRules, TextsSurelyOutsideStartWithARealDayBeyondTheMargin) {
    // Three days beyond the bounds' UTC days (9 or 10 May, by the zone).
    const LegacyReportPeriod may10(localDay(2024, 5, 10), localDay(2024, 5, 10));
    const ReportSurelyOutsideDays outside = reportSurelyOutsideDays(may10);
    ASSERT_TRUE(outside.before && outside.after);
    // The margins are three days on either side of one UTC day. If that day is 10 May they are 7
    // and 13 May, and a text is outside only strictly beyond them, so 7 May itself is not refused.
    EXPECT_EQ(*outside.after - *outside.before, 6);
    // A refusal must be certain, so doubt gives false. 30 February is no real day, and a later
    // candidate may count instead; the compact form 20240520T100000 is not judged here even though
    // its date is far away.
    const struct {
        const char* text;
        bool outside;
    } cases[] = {
        {"2024-05-05T10:00:00", true},
        {"2024-05-07T00:00:00", false},
        {"2024-05-12T23:59:59", false},
        {"2024-05-14", true},
        {" 2024-05-20T10:00:00 ", true},
        {"2024-02-30T10:00:00", false},
        {"20240520T100000", false},
        {"вчера", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reportTextSurelyOutside(c.text, outside), c.outside);
    }
    const ReportSurelyOutsideDays open = reportSurelyOutsideDays(LegacyReportPeriod());
    // No bounds means no margins, so even a very old date is not refused.
    EXPECT_FALSE(open.before || open.after);
    EXPECT_FALSE(reportTextSurelyOutside("1990-01-01", open));
    // With a lower bound alone, a text can still be refused for being too early.
    EXPECT_TRUE(reportTextSurelyOutside("1990-01-01", reportSurelyOutsideDays({localDay(2024, 5, 10), std::nullopt})));
}

// Texts without a zone around summer time changes (gaps and repeated hours,
// at midnight too) fall into the same periods as their report dates do.
TEST(LegacyReportRules, CandidatesInPeriodAgreeAcrossZoneChanges) {
    // Copied into a string, because a later setenv may invalidate the pointer that getenv
    // returned.
    const std::string zoneBefore = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    // The changes differ in kind: an hour at night in New York, a change at midnight in Sao Paulo,
    // half an hour on Lord Howe, and Moscow's changes of 2011 and 2014.
    const struct {
        const char* zone;
        std::vector<const char*> days;
    } zones[] = {
        {"America/New_York", {"2026-03-08", "2026-11-01"}},
        {"America/Sao_Paulo", {"2018-11-04", "2019-02-16", "2019-02-17"}},
        {"Australia/Lord_Howe", {"2026-04-05", "2026-10-04"}},
        {"Europe/Moscow", {"2011-03-27", "2014-10-26"}},
    };
    for (const auto& z : zones) {
        setenv("TZ", z.zone, 1);
        // Makes the C library take up the new TZ value; not every conversion function is obliged
        // to re-read it by itself.
        tzset();
        // The zone read once for all texts, as a snapshot reads it, and
        // reloaded for each.
        for (const bool zoneLoadedOnce : {false, true}) {
            std::optional<LoadedReportZone> zone;
            if (zoneLoadedOnce) zone.emplace();
            for (const char* day : z.days) {
                // Noon is far from the clock changes, so 24 hours either way still lands on the
                // neighbouring calendar day, at 11:00 or 13:00 at worst.
                const Instant noon = *Instant::parseIso8601(std::string(day) + "T12:00:00");
                const Instant dayBefore = noon - std::chrono::hours(24);
                const Instant dayAfter = noon + std::chrono::hours(24);
                // One-day periods on, before and after the day, then periods open at one end, so
                // that each kind of bound is tried next to a change.
                const LegacyReportPeriod periods[] = {
                    {noon, noon},         {dayBefore, dayBefore},   {dayAfter, dayAfter},      {noon, std::nullopt},
                    {std::nullopt, noon}, {dayAfter, std::nullopt}, {std::nullopt, dayBefore},
                };
                // No expected answers are listed: the two routes merely have to agree. That allows
                // awkward texts such as a bare date, a comma fraction, or 23:59:59.9999996, where
                // rounding could tip the time into the next day.
                for (const char* time :
                     {"", "T00:00:00", "T00:30:00", "T01:30:00", "T02:15:00", "T02:45:00", "T03:30:00", "T23:30:00",
                      "T23:59:59.9999996", "T02:15:00.123", "T00:30:00,5", " T10"}) {
                    const std::optional<std::string> text = std::string(day) + time;
                    const std::optional<std::string> later = std::string(day) + "T12:00:00";
                    for (const LegacyReportPeriod& period : periods) {
                        SCOPED_TRACE(std::string(z.zone) + " " + *text + " " +
                                     (period.from ? period.from->toIso8601() : "-") + " " +
                                     (period.to ? period.to->toIso8601() : "-"));
                        EXPECT_EQ(reportCandidatesInPeriod({&text}, period),
                                  reportDateInPeriod(firstReportDate({&text}), period));
                        // The noon text is a fallback that matters when the first text is
                        // unreadable, so both routes must also agree on when to pass over it.
                        EXPECT_EQ(reportCandidatesInPeriod({&text, &later}, period),
                                  reportDateInPeriod(firstReportDate({&text, &later}), period));
                    }
                }
            }
        }
    }
    setenv("TZ", zoneBefore.c_str(), 1);
    tzset();
}

TEST(LegacyReportRules, RentalPeriodDependsOnTariff) {
    Rental daily;
    // The blanks and the capital letter must not stop it from being taken as daily. A daily rental
    // counts on the day it starts, an hourly one on the day it closes, so the same dates put one
    // on 30 April and the other on 2 May.
    daily.tariff_type = " Daily ";
    daily.start_time = "2024-04-30T10:00:00";
    daily.closed_at = "2024-05-02T10:00:00";
    Rental hourly = daily;
    hourly.tariff_type = "hourly";
    Rental russianDaily = daily;
    russianDaily.tariff_type = "сутки";

    const LegacyReportPeriod april30(localDay(2024, 4, 30), localDay(2024, 4, 30));
    const LegacyReportPeriod may2(localDay(2024, 5, 2), localDay(2024, 5, 2));
    EXPECT_TRUE(rentalInPeriod(daily, april30));
    EXPECT_FALSE(rentalInPeriod(daily, may2));
    EXPECT_TRUE(rentalInPeriod(hourly, may2));
    EXPECT_FALSE(rentalInPeriod(hourly, april30));
    EXPECT_TRUE(isDailyTariff(russianDaily));
    // The Russian word is recognised as a daily tariff, yet the rental is placed by its closing
    // date, as an hourly one is.
    EXPECT_TRUE(rentalInPeriod(russianDaily, may2));

    Rental night;
    night.tariff_type = "НОЧЬ";
    EXPECT_TRUE(isNightTariff(night));
    EXPECT_FALSE(isDailyTariff(night));
    // No dates at all, so no bounded period takes it.
    EXPECT_FALSE(rentalInPeriod(Rental{}, april30));
}

TEST(LegacyReportRules, MatchesRepairEmployee) {
    Repair repair;
    repair.employee_id = 7;
    repair.admin_name = " Иван ";
    // The id matches although one side is text, and then the different name does not matter.
    EXPECT_TRUE(matchesRepairEmployee(Json{{"id", "7"}, {"name", "Пётр"}}, repair, true, true));
    // With both flags off, even equal ids are not a match.
    EXPECT_FALSE(matchesRepairEmployee(Json{{"id", 7}}, repair, false, false));
    EXPECT_TRUE(matchesRepairEmployee(Json{{"id", 8}, {"name", "иван"}}, repair, true, true));
    // The same employee matched by name above; turning off the last flag rules the name out.
    EXPECT_FALSE(matchesRepairEmployee(Json{{"id", 8}, {"name", "иван"}}, repair, true, false));
    Repair nobody;
    // Id 0 and empty names mean that nobody is given. Comparing them as ordinary values would make
    // two blanks match.
    EXPECT_FALSE(matchesRepairEmployee(Json{{"id", 0}, {"name", ""}}, nobody, true, true));
}

// Builds an expense of the advance category, the one the point rule accepts in the test below. An
// empty employee stands for an expense with no employee recorded.
CashOperationRecord advance(std::optional<std::int64_t> employee, std::string actor = {}, std::string point = {}) {
    CashOperationRecord expense;
    expense.category = "Аванс";
    expense.employee_id = employee;
    expense.actor_name = std::move(actor);
    expense.point_name = std::move(point);
    return expense;
}

TEST(ExpenseBelongsToPoint, Steps) {
    const std::map<std::int64_t, std::string> names = {{1, "Иван Петров"}, {2, "Анна"}};
    const std::map<std::int64_t, std::string> points = {{1, "Центр"}, {2, " Набережная "}};

    CashOperationRecord ordinary = advance(1);
    ordinary.category = "Хоз";
    // Employee 1 does work at Центр, but the category is not an advance, so the expense is
    // refused.
    EXPECT_FALSE(expenseBelongsToPoint(ordinary, names, points, "Центр"));
    // A point name of blanks sets no restriction.
    EXPECT_TRUE(expenseBelongsToPoint(advance(1), names, points, "  "));
    EXPECT_TRUE(expenseBelongsToPoint(advance(1), names, points, "центр"));
    EXPECT_FALSE(expenseBelongsToPoint(advance(2), names, points, "Центр"));

    CashOperationRecord byShift = advance(std::nullopt);
    // With no employee on the expense itself, the shift's employee is used. The stored point has
    // blanks around it and a capital letter, and neither prevents the match.
    byShift.shift_employee_id = 2;
    EXPECT_TRUE(expenseBelongsToPoint(byShift, names, points, "набережная"));

    // Unknown employee: found by name in the actor, comment or shift name.
    EXPECT_TRUE(expenseBelongsToPoint(advance(9, "Выдал иван петров"), names, points, "Центр"));
    // Employee 9 is unknown and no name is found. The expense's own point is not used as a
    // fallback while employee points are known; with an empty map, as in the next check, it is.
    EXPECT_FALSE(expenseBelongsToPoint(advance(9, "", "Центр"), names, points, "Центр"));
    EXPECT_TRUE(expenseBelongsToPoint(advance(9, "", "Центр"), names, {}, "Центр"));
    // With no employee at all, the expense's own point decides, trimmed and without regard to
    // case. If that is empty too, the expense belongs to no named point.
    EXPECT_TRUE(expenseBelongsToPoint(advance(std::nullopt, "", " центр "), names, points, "Центр"));
    EXPECT_FALSE(expenseBelongsToPoint(advance(std::nullopt, "", ""), names, points, "Центр"));
}

}  // namespace
}  // namespace nurv
