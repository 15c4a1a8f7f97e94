// Today's scheduled colleagues of a shift opening: the opener among them
// hides them all; the schedule rows that count.

#include "cash/shifts/intents/scheduled_colleagues.h"

#include <gtest/gtest.h>

#include "cash_shifts_fixture.h"

namespace nurv {
namespace {

const char* const kColleaguesPoint = "a0a0a0a0-0000-4000-8000-0000000000c1";

TEST(ScheduledColleagues, NamesUnlessTheOpenerIsAmongThem) {
    // The first two entries are one person: case, repeated blanks and ё against е are levelled,
    // and the first spelling is the one shown. Олег stays without an id, and e-3 drops out for
    // want of a name.
    const std::vector<ScheduledColleague> team = {
        {"e-1", "Пётр Иванов"}, {"e-2", " петр   иванов "}, {"", "Олег"}, {"e-3", ""}, {"e-4", "Анна"}};
    struct Case {
        const char* openerId;
        const char* openerName;
        std::vector<std::string> names;
    };
    // The opener is found by id (" E-4 " is e-4) or by name alone (e-9 is unknown, yet ПЕТР ИВАНОВ
    // matches). An opener with neither matches nobody, although the team has entries with an empty
    // id and an empty name.
    const std::vector<Case> cases = {
        {"", "Мария", {"Пётр Иванов", "Олег", "Анна"}},
        {" E-4 ", "Мария", {}},
        {"e-9", "ПЕТР  ИВАНОВ", {}},
        {"", "", {"Пётр Иванов", "Олег", "Анна"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scheduledColleagueNames(c.openerId, c.openerName, team), c.names) << c.openerId << c.openerName;
    }
    EXPECT_TRUE(scheduledColleagueNames("e-1", "x", {}).empty());
}

class ScheduledColleaguesTest : public testing::CashShiftsDatabaseTest {
protected:
    // Defaults go into a copy of the payload, and a point or date given by the test wins; s-5 gets
    // its earlier day that way.
    void schedule(const std::string& id, Json payload) {
        payload["point_id"] = payload.contains("point_id") ? payload["point_id"] : Json(kColleaguesPoint);
        if (!payload.contains("date")) payload["date"] = "2026-01-01";
        putRow("cash_shifts", id, payload);
    }
};

TEST_F(ScheduledColleaguesTest, OnlyTodaysLiveScheduleRowsWithANameCount) {
    // Only s-1 counts, its source and id being read trimmed and lower-cased. The others each miss
    // one condition: s-2 the source, s-3 is deleted, s-4 has a blank name, s-5 another date.
    schedule("s-1", {{"schedule_source", " Work_Schedule "}, {"employee_id", " E-1 "}, {"employee_name", "Олег"}});
    schedule("s-2", {{"schedule_source", "manual"}, {"employee_name", "Анна"}});
    schedule(
        "s-3",
        {{"schedule_source", "work_schedule"}, {"employee_name", "Ирина"}, {"deleted_at", "2026-01-01T05:00:00Z"}});
    schedule("s-4", {{"schedule_source", "work_schedule"}, {"employee_name", " "}});
    schedule("s-5", {{"schedule_source", "work_schedule"}, {"employee_name", "Вчерашний"}, {"date", "2025-12-31"}});
    const RentalPoint point{1, "Центр", kColleaguesPoint};
    const std::vector<ScheduledColleague> rows = readScheduledShiftRows(*store, clock.now().toLocal(), point);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].employee_id, "e-1");
    EXPECT_EQ(rows[0].employee_name, "Олег");
    // A point without a server id yields no rows, even though the cache still holds s-1.
    EXPECT_TRUE(readScheduledShiftRows(*store, clock.now().toLocal(), RentalPoint{2, "Без id", std::nullopt}).empty());

    EmployeeRecord opener;
    opener.name = "Мария";
    std::vector<std::string> logged;
    const auto log = [&logged](const std::string& line) { logged.push_back(line); };
    EXPECT_EQ(lookupScheduledColleagues(*store, clock, point, opener, log), (std::vector<std::string>{"Олег"}));
    EXPECT_TRUE(logged.empty());
    // A broken cache is logged and names nobody.
    db().execute("DROP TABLE next_entity_cache");
    // With the table gone the read fails, and the lookup turns that into an empty list and one log
    // line, so the caller gets no exception.
    EXPECT_TRUE(lookupScheduledColleagues(*store, clock, point, opener, log).empty());
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0].rfind("shift_opener:schedule_lookup skipped error=", 0), 0U) << logged[0];
}

}  // namespace
}  // namespace nurv
