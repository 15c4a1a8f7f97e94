// The schedule views' rules: short point names, the grid's width, the index
// of planned shifts, the month's tiles (over the shown employees only), the
// month load that drops a late answer, and the group editor's save run.

#include "staff/schedule/schedule_rules.h"
#include "staff/schedule/work_schedule_state.h"

#include "cache/records/record_predicates.h"
#include "core/async/async_completion.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

// Checks the schedule helpers on records built in memory, with a fake clock wherever the result
// depends on today. The tests of the month load and the group editor put lambdas into the state's
// loader and saver callbacks, so the test itself decides what is answered and when. The month load
// test holds its answers back and completes them in reverse order, while the editor tests answer
// at once and run each task to its end before checking the state.
EmployeeRecord scheduleEmployee(std::int64_t id, std::string name) {
    EmployeeRecord e;
    e.id = id;
    e.name = std::move(name);
    return e;
}

// The default status is "completed" even for days ahead; for such rows the date compared with
// today decides whether they count as planned or completed. Setting schedule_source to
// "work_schedule" is what lets a row into the planned index.
EmployeeShiftRecord planned(std::int64_t employeeId, std::string date, std::string point,
                            std::string status = "completed") {
    EmployeeShiftRecord s;
    s.employee_id = employeeId;
    s.date = std::move(date);
    s.point_name = std::move(point);
    s.status = std::move(status);
    s.schedule_source = "work_schedule";
    return s;
}

TEST(AbbreviatePointNameTest, OneWordUpToFourLettersOrThreeAndADotElseInitialsOfThree) {
    // Length is counted in letters and not in bytes: Порт takes eight bytes in UTF-8 and still
    // stays whole. Extra spaces make no empty words, four words still give three initials, and
    // lower-case words give capital initials.
    const std::pair<const char*, const char*> cases[] = {
        {"Центральная", "Цен."},
        {"Заречье", "Зар."},
        {"Порт", "Порт"},
        {"Парк Горького вход", "ПГВ"},
        {"парк на набережной реки", "ПНН"},
        {"  Парк   Горького ", "ПГ"},
        {"   ", ""},
        {"Юг", "Юг"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(abbreviatePointName(name), expected) << name;
}

TEST(ScheduleWidthsTest, LeapFebruaryAndTheGroupTablesNarrowestDay) {
    EXPECT_EQ(QDate(2028, 2, 1).daysInMonth(), 29);
    EXPECT_EQ(scheduleGridMinimumWidth(29), 1292);
    // The day width is what remains after 200, shared among the days and held between 44 and 120.
    // (1000 − 200) / 31 is about 25, so 44 applies; (2060 − 200) / 31 is exactly 60; (10000 − 200)
    // / 30 is about 326, so 120 applies.
    EXPECT_EQ(multiDateDayWidth(1000, 31), 44);
    EXPECT_EQ(multiDateDayWidth(200 + 31 * 60, 31), 60);
    EXPECT_EQ(multiDateDayWidth(10000, 30), 120);
}

TEST(IndexPlannedShiftsByDayTest, TheFirstShiftOfADayInListOrderStays) {
    testing::FakeClock clock;
    const std::vector<EmployeeShiftRecord> shifts = {
        planned(7, "2026-03-10", "Парк"), planned(7, "2026-03-10", "Центр"), planned(7, "2026-04-01", "Парк"),
        planned(8, "2026-03-11", "Парк")};
    // Lies inside the month and differs from the other rows only by its source, so only the source
    // can keep it out of the index.
    EmployeeShiftRecord other = planned(7, "2026-03-12", "Парк");
    other.schedule_source = "manual";
    std::vector<EmployeeShiftRecord> all = shifts;
    all.push_back(other);
    const PlannedShiftsByDay index = indexPlannedShiftsByDay(
        {scheduleEmployee(7, "Анна"), scheduleEmployee(8, "Борис")}, all, QDate(2026, 3, 1), clock);
    // Of Анна's four rows one remains: the second shift on 10 March, the April shift and the
    // manual one are left out. The outer key is the employee's id, the inner one the day of the
    // month.
    ASSERT_EQ(index.at(7).size(), 1u);
    EXPECT_EQ(index.at(7).at(10).point_name, "Парк");
    EXPECT_EQ(index.at(8).at(11).point_name, "Парк");
}

TEST(ScheduleMonthCountsTest, TodayCountsAsCompletedAndTheTilesFollowTheFilter) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    const QDate today = scheduleToday(clock);
    // Анна has one shift today, one ahead and one active; Борис has three in the past. That gives
    // 1 active, 1 planned and 1 + 3 = 4 completed.
    const std::vector<EmployeeShiftRecord> rows = {
        planned(7, "2026-03-10", "Парк"), planned(7, "2026-03-20", "Парк"), planned(7, "2026-03-11", "Парк", "active"),
        planned(8, "2026-03-01", "Парк"), planned(8, "2026-03-02", "Парк"), planned(8, "2026-03-03", "Парк")};
    const ScheduleMonthCounts all =
        scheduleMonthCounts({scheduleEmployee(7, "Анна"), scheduleEmployee(8, "Борис")}, rows, 31, today, clock);
    EXPECT_EQ(all.employees, 2);
    EXPECT_EQ(all.active, 1);
    EXPECT_EQ(all.planned, 1);
    EXPECT_EQ(all.completed, 4);
    // Free days are the shown employees times the days of the month, less their shifts: 2 × 31 − 6
    // = 56.
    EXPECT_EQ(all.freeDays, 62 - 6);
    // Only Анна shown: Борис's rows count nowhere, so the free days stay 31 − 3.
    const ScheduleMonthCounts one = scheduleMonthCounts({scheduleEmployee(7, "Анна")}, rows, 31, today, clock);
    EXPECT_EQ(one.completed, 1);
    EXPECT_EQ(one.freeDays, 28);
    // A month with many rows of a filtered-out employee never goes below zero.
    std::vector<EmployeeShiftRecord> crowded;
    // Builds 84 rows for Борис against the 28 days of the one employee shown. Counting them would
    // give 28 − 84 = −56.
    for (int day = 1; day <= 28; ++day)
        for (int twice = 0; twice < 3; ++twice)
            crowded.push_back(planned(8, QDate(2026, 2, day).toString("yyyy-MM-dd").toStdString(), "Парк"));
    EXPECT_EQ(scheduleMonthCounts({scheduleEmployee(7, "Анна")}, crowded, 28, today, clock).freeDays, 28);
}

// The tiles read each row's day once; they must count what the row rules
// isStatusActive, isPlannedShift and isCompletedScheduleShift say, row by row.
TEST(ScheduleMonthCountsTest, TheTilesCountWhatTheRowRulesSay) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-03-10T09:00:00Z"));
    const QDate today = scheduleToday(clock);
    std::vector<EmployeeShiftRecord> rows;
    // Crosses seven statuses with five dates: yesterday, today, tomorrow, the end of the month and
    // no date at all.
    for (const char* status : {"completed", "active", "cancelled", "canceled", "planned", "", "Отменена"})
        for (const char* date : {"2026-03-09", "2026-03-10", "2026-03-11", "2026-03-31", ""})
            rows.push_back(planned(7, date, "Парк", status));
    // Has no date but does have a start time, so its day can come only from started_at.
    EmployeeShiftRecord started = planned(7, "", "Парк", "planned");
    started.started_at = "2026-03-12T08:00:00Z";
    rows.push_back(started);
    const ScheduleMonthCounts counts = scheduleMonthCounts({scheduleEmployee(7, "Анна")}, rows, 31, today, clock);
    std::int64_t active = 0, plannedRows = 0, completed = 0;
    for (const EmployeeShiftRecord& row : rows) {
        SCOPED_TRACE(row.status + " " + row.date);
        const bool isActive = isStatusActive(row);
        const bool isPlanned = isPlannedShift(row, today, clock);
        const bool isCompleted = isCompletedScheduleShift(row, today, clock);
        // A row may match none of the rules but never two of them, otherwise it would be counted
        // in two tiles.
        EXPECT_LE(int(isActive) + int(isPlanned) + int(isCompleted), 1);
        active += isActive;
        plannedRows += isPlanned;
        completed += isCompleted;
    }
    // Without these checks the comparison below would also pass if the rules matched no row and
    // all the counts were zero.
    EXPECT_GT(active, 0);
    EXPECT_GT(plannedRows, 0);
    EXPECT_GT(completed, 0);
    EXPECT_EQ(counts.active, active);
    EXPECT_EQ(counts.planned, plannedRows);
    EXPECT_EQ(counts.completed, completed);
}

TEST(WorkScheduleMonthLoadTest, AMarchAnswerAfterTheMoveToAprilChangesNothing) {
    auto state = std::make_shared<WorkScheduleScreenState>();
    state->month = QDate(2026, 3, 1);
    std::vector<Completion<std::vector<EmployeeShiftRecord>>> answers;
    // Each load adds an unanswered completion, so answers[0] belongs to March and answers[1] to
    // April.
    state->monthLoader = [&answers](QDate, QDate) -> QCoro::Task<std::vector<EmployeeShiftRecord>> {
        answers.emplace_back();
        return answers.back().wait();
    };
    testing::StartedTask<void> march(loadScheduleMonthShifts(state, true));
    testing::StartedTask<void> april(changeScheduleMonth(state, QDate(2026, 4, 15)));
    // Both loads have already asked for their data and are waiting, which is the overlap this test
    // needs.
    ASSERT_EQ(answers.size(), 2u);
    answers[1].setValue({planned(7, "2026-04-02", "Парк")});
    ASSERT_TRUE(april.done());
    // The March answer arrives when April is already shown. Its task must still finish, but the
    // rows have to be dropped, or the April grid would show a March shift.
    answers[0].setValue({planned(7, "2026-03-02", "Центр")});
    ASSERT_TRUE(march.done());
    // The move was asked for with 15 April; the state keeps the first day of the month.
    EXPECT_EQ(state->month, QDate(2026, 4, 1));
    ASSERT_TRUE(state->monthShifts);
    ASSERT_EQ(state->monthShifts->size(), 1u);
    EXPECT_EQ(state->monthShifts->front().point_name, "Парк");
    EXPECT_FALSE(state->monthLoading);
}

TEST(MultiDateScheduleSaveTest, DaysSaveInOrderAndAFailureKeepsTheRestSelected) {
    auto state = std::make_shared<MultiDateScheduleEditorState>();
    state->employees = {scheduleEmployee(7, "Анна")};
    state->currentEmployee = state->employees.front();
    state->month = QDate(2026, 3, 1);
    std::vector<int> tried;
    // Refuses only day 5 and records each attempt, so the list shows both the order and where the
    // run stopped.
    state->saveOneDate = [&tried](EmployeeRecord, QDate day, RentalPoint) -> QCoro::Task<bool> {
        tried.push_back(day.day());
        Completion<bool> answer;
        answer.setValue(day.day() != 5);
        return answer.wait();
    };
    state->selectedDays = {5, 3, 9};
    testing::runTask(saveSelectedScheduleDates(state, RentalPoint{1, "Парк", std::string("p-1")}));
    // The days are saved in ascending order, and the run stops at the first failure: 9 is never
    // tried.
    EXPECT_EQ(tried, (std::vector<int>{3, 5}));
    // The failed day 5 and the untried day 9 both stay selected, which is why the text below
    // counts 2 as not saved.
    EXPECT_EQ(state->selectedDays, (std::set<int>{5, 9}));
    EXPECT_EQ(state->savedDays[7], (std::set<int>{3}));
    // The marker of a saved day is set by the save itself, without loading the markers again.
    EXPECT_EQ(state->markers[7][3].pointName, "Парк");
    EXPECT_EQ(state->resultText,
              "Сохранено дат: 1. Не сохранено: 2. Они остались выбраны — можно повторить. В офлайне изменения "
              "ожидают синхронизации.");
    EXPECT_FALSE(state->saving);
    // Pressed again, 3 now has a shift and is never repeated.
    state->selectedDays = {3, 9};
    // Emptied so that the list holds only the attempts of the second run.
    tried.clear();
    // Day 3 is skipped because it was saved in the first run, so only 9 is tried and the result
    // counts one date.
    testing::runTask(assignShiftsOnMarkedDays(state, RentalPoint{1, "Парк", std::string("p-1")}));
    EXPECT_EQ(tried, (std::vector<int>{9}));
    EXPECT_EQ(state->resultText,
              "Сохранено дат: 1. Выбранные даты обработаны. В офлайне изменения ожидают синхронизации.");
}

TEST(MultiDateScheduleStartTest, AnUnknownPreselectedEmployeeGivesTheFirst) {
    auto state = std::make_shared<MultiDateScheduleEditorState>();
    state->employees = {scheduleEmployee(7, "Анна"), scheduleEmployee(8, "Борис")};
    state->loadMarkers = [](QDate) -> QCoro::Task<ScheduleDayMarkers> {
        Completion<ScheduleDayMarkers> answer;
        answer.setValue({});
        return answer.wait();
    };
    // No employee has the id 99, so the first of the list is chosen; 17 March becomes the first of
    // the month.
    testing::runTask(initMultiDateScheduleEditor(state, QDate(2026, 3, 17), scheduleEmployee(99, "Нет")));
    EXPECT_EQ(state->currentEmployee.id, 7);
    EXPECT_EQ(state->month, QDate(2026, 3, 1));
    testing::runTask(initMultiDateScheduleEditor(state, QDate(2026, 3, 17), scheduleEmployee(8, "Борис")));
    EXPECT_EQ(state->currentEmployee.id, 8);
    // Marking a day in another row switches the employee and drops the marks.
    state->selectedDays = {4};
    // The marks belong to the current employee only: day 4, marked for Борис, must not carry over
    // to Анна.
    toggleScheduleEditorDay(*state, state->employees[0], 6);
    EXPECT_EQ(state->currentEmployee.id, 7);
    EXPECT_EQ(state->selectedDays, (std::set<int>{6}));
}

}  // namespace
}  // namespace nurv
