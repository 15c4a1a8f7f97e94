/*
 * Checks the shared staff rules as plain functions on small records: the name shown, whose record
 * it is, which shift row ranks higher and whether a day lies after today. Two helpers build
 * records with just the fields these rules need.
 */
#include "staff/employees/staff_shared.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

EmployeeRecord namedEmployee(std::int64_t id, std::string name) {
    EmployeeRecord e;
    e.id = id;
    e.name = std::move(name);
    return e;
}

EmployeeShiftRecord shiftRow(std::int64_t id, std::string status, std::string source = "") {
    EmployeeShiftRecord s;
    s.id = id;
    s.status = std::move(status);
    s.schedule_source = std::move(source);
    return s;
}

TEST(StaffSharedTest, NamesAndMonths) {
    // A name of blanks counts as missing and gives way to the id; otherwise the blanks around it
    // are trimmed.
    EXPECT_EQ(employeeDisplayName(namedEmployee(7, "  ")), "Сотрудник #7");
    EXPECT_EQ(employeeDisplayName(namedEmployee(7, " Анна ")), "Анна");
    EXPECT_EQ(monthNameAndYear(QDate(2026, 1, 31)), "Январь 2026");
    EXPECT_EQ(monthNameAndYear(QDate(2025, 12, 1)), "Декабрь 2025");
}

TEST(StaffSharedTest, RecordsBelongByIdOrByNormalisedName) {
    const EmployeeRecord anna = namedEmployee(7, "Анна  Петрова");
    const EmployeeRecord boris = namedEmployee(8, "Борис");
    const EmployeeRecord nameless = namedEmployee(9, "");
    // A given id decides alone when it matches. Otherwise names are compared with case and extra
    // blanks evened out, and an empty name matches nobody, not even a nameless employee.
    struct Case {
        const EmployeeRecord* who;
        std::optional<std::int64_t> id;
        const char* name;
        bool belongs;
    } cases[] = {
        {&anna, 7, "кто-то другой", true},
        {&anna, std::nullopt, "  анна петрова ", true},
        {&anna, std::nullopt, "Анна Петровна", false},
        {&nameless, std::nullopt, "", false},
        {&anna, std::nullopt, "", false},
        // id 8 with the name of 7 belongs to both.
        {&boris, 8, "Анна Петрова", true},
        {&anna, 8, "Анна Петрова", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordBelongsToEmployee(*c.who, c.id, c.name), c.belongs) << c.who->id << " " << c.name;
}

// The rank is 20 for closed, 10 for active and 0 for the rest, plus 1 for a positive id: closed
// with id 5 gives 21, with id -5 gives 20. Status and source are compared without regard to case
// and outer blanks, and a work_schedule source brings even a closed row down to 0.
TEST(StaffSharedTest, ShiftRanksKeepTheClosedServerRow) {
    EXPECT_EQ(shiftRowPriority(shiftRow(5, "closed")), 21);
    EXPECT_EQ(shiftRowPriority(shiftRow(-5, "closed")), 20);
    EXPECT_EQ(shiftRowPriority(shiftRow(5, " Active ")), 11);
    EXPECT_EQ(shiftRowPriority(shiftRow(-5, "active")), 10);
    EXPECT_EQ(shiftRowPriority(shiftRow(5, "Отменена")), 1);
    EXPECT_EQ(shiftRowPriority(shiftRow(-5, "canceled")), 0);
    EXPECT_EQ(shiftRowPriority(shiftRow(5, "closed", " Work_Schedule ")), 0);
    EXPECT_FALSE(isCancelledShiftStatus(shiftRow(1, "deleted")));
    EXPECT_GT(shiftRowPriority(shiftRow(5, "closed")), shiftRowPriority(shiftRow(5, "active")));
    EXPECT_GT(shiftRowPriority(shiftRow(5, "active")), shiftRowPriority(shiftRow(5, "cancelled")));
}

TEST(StaffSharedTest, DayAfterTodayIgnoresTheTime) {
    const QDate today(2026, 3, 10);
    EXPECT_FALSE(isDayAfterToday(today, today));
    EXPECT_TRUE(isDayAfterToday(QDate(2026, 3, 11), today));
    EXPECT_FALSE(isDayAfterToday(QDate(2026, 3, 9), today));
}

}  // namespace
}  // namespace nurv
