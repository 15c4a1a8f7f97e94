/*
 * Checks the gate that lets staff act at a rental point only with an open shift there, and the
 * rule that gives a shift record its closing moment. Each table row is an OpenShiftCase;
 * runOpenShiftCheck turns it into a context of callbacks, runs the coroutine to its end and hands
 * back whether the check passed and which messages it showed. The table then expects either a
 * silent pass or a refusal with one exact text. Time comes from a fake clock, so the limit at
 * 23:59 can be tried to the second.
 */
#include "rentals/operations/scope/require_open_shift_for_action.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

// Year and month are fixed, so day 12 pairs with the shift date "2026-05-12" in the table. The
// result is dereferenced unchecked, so callers must pass fields that form a real local time.
Instant openShiftLocal(int day, int hour, int minute, int second = 0) {
    return *Instant::fromLocalFields(CalendarFields{2026, 5, day, hour, minute, second, 0});
}

EmployeeShiftRecord openShiftAt(const std::string& pointName, const std::string& date,
                                const std::string& status = "active") {
    EmployeeShiftRecord shift;
    shift.id = 1;
    shift.employee_id = 7;
    shift.point_name = pointName;
    shift.status = status;
    shift.date = date;
    return shift;
}

struct OpenShiftCheckRun {
    bool passed = false;
    std::vector<std::pair<std::string, std::string>> shown;
};

// The defaults describe a cashier with an employee card, at a known point, at noon on 12 May, with
// no shift. A row names only what differs, and the row that changes nothing expects a refusal.
struct OpenShiftCase {
    const char* what;
    const char* role = "cashier";
    bool employeeBound = true;
    std::optional<RentalPoint> point = RentalPoint{1, "Набережная", std::nullopt};
    std::vector<EmployeeShiftRecord> shifts;
    bool shiftsUnreadable = false;
    Instant now = openShiftLocal(12, 12, 0);
};

OpenShiftCheckRun runOpenShiftCheck(const OpenShiftCase& row) {
    testing::FakeClock clock(row.now);
    LoginRecord login;
    login.role = row.role;
    login.employeeId = 7;
    OpenShiftCheckRun run;
    OpenShiftRequirementContext context;
    context.login = &login;
    context.clock = &clock;
    const bool bound = row.employeeBound;
    // The coroutine reads its capture through the closure object, which the context keeps alive
    // until runTask has finished.
    context.resolveActingEmployee = [bound]() -> QCoro::Task<std::optional<EmployeeRecord>> {
        if (!bound) co_return std::nullopt;
        EmployeeRecord employee;
        employee.id = 7;
        employee.name = "Анна";
        co_return employee;
    };
    context.employeeBindingMissingMessage = [] { return std::string("Аккаунт не связан с сотрудником."); };
    context.workspaceShifts = [&row]() -> std::vector<EmployeeShiftRecord> {
        // Behaves like a shift store that cannot be read. The check has to turn the exception into
        // a shown message for a cashier, while a super administrator passes regardless.
        if (row.shiftsUnreadable) throw std::runtime_error("disk I/O error");
        return row.shifts;
    };
    context.showOperationError = [&run](std::string title, std::string text) {
        run.shown.emplace_back(std::move(title), std::move(text));
    };
    run.passed = testing::runTask(requireOpenShiftForAction(&context, row.point, "начать прокат"));
    return run;
}

TEST(RecordCalendarDay, TheFirstReadableDayOfDateStartAndEndAt2359Local) {
    struct Case {
        const char* what;
        std::string date;
        std::optional<std::string> started;
        std::optional<std::string> completed;
        std::optional<Instant> expected;
    };
    const Instant june5 = *Instant::fromLocalFields(CalendarFields{2025, 6, 5, 23, 59, 0, 0});
    const std::vector<Case> cases = {
        {"its date", "2025-06-05", std::nullopt, std::nullopt, june5},
        {"the date before the start", "2025-06-05", "2025-06-07T09:00:00", std::nullopt, june5},
        {"no date: the start", "", "2025-06-05T09:00:00", "2025-06-07T09:00:00", june5},
        {"neither date nor start: the end", "нет", std::nullopt, "2025-06-05T20:00:00", june5},
        {"nothing readable", "нет", "?", std::nullopt, std::nullopt},
    };
    // The clock stands almost a year after the dates in the cases, so a result taken from today
    // and not from the record would fail.
    const testing::FakeClock clock(openShiftLocal(12, 12, 0));
    for (const Case& c : cases) {
        EmployeeShiftRecord shift = openShiftAt("Набережная", c.date);
        shift.started_at = c.started;
        shift.completed_at = c.completed;
        EXPECT_EQ(recordCalendarDay(shift, clock), c.expected) << c.what;
    }
}

TEST(RequireOpenShiftForAction, Table) {
    const std::string noShift = "Сначала откройте смену на точке «Набережная» — без смены нельзя начать прокат.";
    const std::string closed = kShiftClosedAt2359Message;
    // An empty optional means the action is let through. Shifts from an earlier day, or from today
    // once the clock reaches 23:59:00, get the closed message; 23:58:59 still passes. An active
    // shift whose day cannot be read passes too, as it has no moment to expire at. With several
    // shifts, one current shift is enough even when a stale one comes first.
    const std::vector<std::pair<OpenShiftCase, std::optional<std::string>>> rows = {
        {{.what = "today's shift", .shifts = {openShiftAt("Набережная", "2026-05-12")}}, std::nullopt},
        {{.what = "administrator without shift", .role = "admin", .employeeBound = false, .point = std::nullopt},
         std::nullopt},
        {{.what = "super administrator, unreadable shifts", .role = "super_admin", .shiftsUnreadable = true},
         std::nullopt},
        {{.what = "no employee card", .employeeBound = false, .shifts = {openShiftAt("Набережная", "2026-05-12")}},
         "Аккаунт не связан с сотрудником."},
        {{.what = "no point", .point = std::nullopt}, "Выберите точку, чтобы начать прокат."},
        {{.what = "no shift"}, noShift},
        {{.what = "closed shift", .shifts = {openShiftAt("Набережная", "2026-05-12", "closed")}}, noShift},
        {{.what = "another point's shift", .shifts = {openShiftAt("Парк", "2026-05-12")}}, noShift},
        {{.what = "yesterday's shift", .shifts = {openShiftAt("Набережная", "2026-05-11")}}, closed},
        {{.what = "23:58 on its day",
          .shifts = {openShiftAt("Набережная", "2026-05-12")},
          .now = openShiftLocal(12, 23, 58, 59)},
         std::nullopt},
        {{.what = "23:59:00 on its day",
          .shifts = {openShiftAt("Набережная", "2026-05-12")},
          .now = openShiftLocal(12, 23, 59)},
         closed},
        {{.what = "point name in other case and blanks", .shifts = {openShiftAt("  набережная ", "2026-05-12")}},
         std::nullopt},
        {{.what = "blank point names never match",
          .point = RentalPoint{1, " ", std::nullopt},
          .shifts = {openShiftAt("", "2026-05-12")}},
         "Сначала откройте смену на точке « » — без смены нельзя начать прокат."},
        {{.what = "no readable day", .shifts = {openShiftAt("Набережная", "когда-то")}}, std::nullopt},
        {{.what = "a stale and a current shift",
          .shifts = {openShiftAt("Набережная", "2026-05-10"), openShiftAt("Набережная", "2026-05-12")}},
         std::nullopt},
        {{.what = "unreadable shifts", .shiftsUnreadable = true},
         "Не удалось прочитать локальную смену точки «Набережная». Перезапустите НУРВ и повторите действие. Данные "
         "не потеряны."},
    };
    for (const auto& [row, refusal] : rows) {
        const OpenShiftCheckRun run = runOpenShiftCheck(row);
        EXPECT_EQ(run.passed, !refusal.has_value()) << row.what;
        if (refusal) {
            // Asserted, not just expected, because front() on an empty vector is undefined.
            ASSERT_EQ(run.shown.size(), 1u) << row.what;
            EXPECT_EQ(run.shown.front().first, "Операция не выполнена") << row.what;
            EXPECT_EQ(run.shown.front().second, *refusal) << row.what;
        } else {
            EXPECT_TRUE(run.shown.empty()) << row.what;
        }
    }
}

}  // namespace
}  // namespace nurv
