// The business day of the evening report from the point's shifts: the open
// shift's day, a shift closed at most 8 hours before a run before 06:00,
// else today; and the merge of the loaded and freshly read shifts.

#include "reports/evening/evening_report_day.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace nurv {
namespace {

// Local (Moscow, UTC+3) moments of 1 to 2 June 2025.
Instant moscow(const char* local) {
    // The star needs a value: a date that does not exist locally would leave the optional empty
    // and the dereference undefined. Seconds are not read from the text and keep the default of
    // CalendarFields. The result is Moscow time only because the tests run in that zone.
    return *Instant::fromLocalFields([&] {
        CalendarFields f;
        std::sscanf(local, "%d-%d-%d %d:%d", &f.year, &f.month, &f.day, &f.hour, &f.minute);
        return f;
    }());
}

// Builds a shift with just the fields the day rules and the merge look at. An empty date or
// std::nullopt stands for a value the shift lacks. The start and the end are UTC texts, three
// hours behind the Moscow times used for the runs and days.
EmployeeShiftRecord eveningShift(std::int64_t id, std::string point, std::string status, std::string date,
                                 std::optional<std::string> started, std::optional<std::string> completed) {
    EmployeeShiftRecord shift;
    shift.id = id;
    shift.point_name = std::move(point);
    shift.status = std::move(status);
    shift.date = std::move(date);
    shift.started_at = std::move(started);
    shift.completed_at = std::move(completed);
    return shift;
}

TEST(EveningReportDay, FromThePointsShifts) {
    struct Case {
        const char* name;
        const char* now;
        std::string point;
        std::vector<EmployeeShiftRecord> shifts;
        const char* day;
    };
    // The run time and the expected day are Moscow time, the shifts are UTC. At 03:00 in Moscow it
    // is 00:00Z on 2 June, so an end at 16:00Z is exactly 8 hours back and still counts, while
    // 15:59Z is a minute too old and gives today. An end at 01:00Z lies an hour ahead of the run.
    // In the 07:00 row the shift ended only 6.5 hours earlier, yet today wins because the run is
    // past 06:00.
    const std::vector<Case> table = {
        {"open since yesterday 18:00, run at 01:30",
         "2025-06-02 01:30",
         "Набережная",
         {eveningShift(1, "Набережная", "active", "", "2025-06-01T15:00:00Z", std::nullopt)},
         "2025-06-01 00:00"},
        {"no open shift at 07:00, closed at 00:30",
         "2025-06-02 07:00",
         "Набережная",
         {eveningShift(1, "Набережная", "closed", "2025-06-01", "2025-06-01T06:00:00Z", "2025-06-01T21:30:00Z")},
         "2025-06-02 00:00"},
        {"03:00, closed 7.5 hours before",
         "2025-06-02 03:00",
         "Набережная",
         {eveningShift(1, "Набережная", "closed", "2025-06-01", std::nullopt, "2025-06-01T16:30:00Z")},
         "2025-06-01 00:00"},
        {"03:00, closed exactly 8 hours before",
         "2025-06-02 03:00",
         "Набережная",
         {eveningShift(1, "Набережная", "closed", "2025-06-01", std::nullopt, "2025-06-01T16:00:00Z")},
         "2025-06-01 00:00"},
        {"03:00, closed 8 hours 1 minute before",
         "2025-06-02 03:00",
         "Набережная",
         {eveningShift(1, "Набережная", "closed", "2025-06-01", std::nullopt, "2025-06-01T15:59:00Z")},
         "2025-06-02 00:00"},
        {"03:00, closed in the future is ignored",
         "2025-06-02 03:00",
         "Набережная",
         {eveningShift(1, "Набережная", "closed", "2025-06-01", std::nullopt, "2025-06-02T01:00:00Z")},
         "2025-06-02 00:00"},
        {"the point's name differs in case and inner blanks",
         "2025-06-02 01:30",
         "Набережная  Север",
         {eveningShift(1, " набережная север ", "Active", "", "2025-06-01T15:00:00Z", std::nullopt)},
         "2025-06-01 00:00"},
        {"another point's open shift does not count",
         "2025-06-02 01:30",
         "Набережная",
         {eveningShift(1, "Парк", "active", "", "2025-06-01T15:00:00Z", std::nullopt)},
         "2025-06-02 00:00"},
        {"all points: always today",
         "2025-06-02 01:30",
         "",
         {eveningShift(1, "", "active", "", "2025-06-01T15:00:00Z", std::nullopt)},
         "2025-06-02 00:00"},
        {"the newest open shift wins",
         "2025-06-02 01:30",
         "Набережная",
         {eveningShift(1, "Набережная", "active", "2025-05-30", std::nullopt, std::nullopt),
          eveningShift(2, "Набережная", "active", "", "2025-06-01T15:00:00Z", std::nullopt)},
         "2025-06-01 00:00"},
        {"the open shift's date comes before its start",
         "2025-06-02 01:30",
         "Набережная",
         {eveningShift(1, "Набережная", "active", "2025-05-31", "2025-06-01T15:00:00Z", std::nullopt)},
         "2025-05-31 00:00"},
    };
    for (const Case& c : table) {
        // A new clock for each row stands at that row's run time, so the moment passed in and the
        // clock agree.
        testing::FakeClock clock(moscow(c.now));
        // The picked day is compared as an instant, local midnight, so a result carrying a time of
        // day would fail.
        EXPECT_EQ(pickEveningReportDay(clock.now(), c.point, c.shifts, clock), moscow(c.day)) << c.name;
    }
}

TEST(EveningReportDay, ACalendarDayFromDateStartOrEnd) {
    testing::FakeClock clock(moscow("2025-06-02 12:00"));
    // The date wins although the start names another day, 30 May.
    EXPECT_EQ(shiftCalendarDay(eveningShift(1, "", "", "2025-06-01", "2025-05-30T10:00:00Z", std::nullopt), clock),
              moscow("2025-06-01 00:00"));
    // Without a date the start decides, by its local day: 22:00Z on 30 May is 01:00 on 31 May in
    // Moscow. Taking the day from the UTC text would give 30 May.
    EXPECT_EQ(shiftCalendarDay(eveningShift(1, "", "", "", "2025-05-30T22:00:00Z", std::nullopt), clock),
              moscow("2025-05-31 00:00"));
    // The end is the last resort, used when both the date and the start are absent.
    EXPECT_EQ(shiftCalendarDay(eveningShift(1, "", "", "", std::nullopt, "2025-05-29T10:00:00Z"), clock),
              moscow("2025-05-29 00:00"));
    // An unreadable date with no times gives no day at all, not today; the caller has to handle
    // the empty result.
    EXPECT_EQ(shiftCalendarDay(eveningShift(1, "", "", "никогда", std::nullopt, std::nullopt), clock), std::nullopt);
}

TEST(EveningReportDay, FreshShiftsReplaceLoadedOnesInPlace) {
    EmployeeShiftRecord loadedA = eveningShift(1, "Набережная", "active", "2025-06-01", "s1", std::nullopt);
    // The loaded copy has blanks around its local id and the fresh one has none; the two must
    // still count as one shift, or the merge would return four records.
    loadedA.local_shift_id = " local-1 ";
    EmployeeShiftRecord loadedB = eveningShift(2, "Набережная", "active", "2025-06-01", "s2", std::nullopt);
    EmployeeShiftRecord freshA = loadedA;
    freshA.local_shift_id = "local-1";
    freshA.status = "closed";
    EmployeeShiftRecord freshB = loadedB;
    freshB.status = "closed";
    EmployeeShiftRecord freshC = eveningShift(3, "Набережная", "active", "2025-06-02", "s3", std::nullopt);
    // The fresh list comes in the reverse order with the new shift first. The result must keep the
    // loaded positions, 1 then 2, take over the fresh statuses and put the unknown shift 3 at the
    // end.
    const std::vector<EmployeeShiftRecord> merged =
        mergeEveningReportShifts({loadedA, loadedB}, {freshC, freshB, freshA});
    // ASSERT stops the test here on a wrong size, since the lines below index three elements.
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].id, 1);
    EXPECT_EQ(merged[0].status, "closed");
    EXPECT_EQ(merged[1].id, 2);
    EXPECT_EQ(merged[1].status, "closed");
    EXPECT_EQ(merged[2].id, 3);
}

}  // namespace
}  // namespace nurv
