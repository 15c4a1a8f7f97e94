/*
 * Checks which open shift of a point a money operation takes, given the user's role and the shifts
 * found there. Each case builds a fresh context around one clock and one employee, number 7, and
 * compares the id of the shift taken. The same number is on the account and in the employee
 * lookup, so a shift of employee 7 is the user's own.
 */
#include "rentals/operations/scope/point_open_shifts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace nurv {
namespace {

const char* const kHere = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kThere = "a0a0a0a0-0000-4000-8000-000000000002";

RentalPoint here() { return RentalPoint{1, "Заречье", std::string(kHere)}; }

// The id becomes the last digit of the UUID, so it must be a single digit for the UUID to keep its
// length.
EmployeeRecord person(std::int64_t id) {
    EmployeeRecord e;
    e.id = id;
    e.name = "Сотрудник " + std::to_string(id);
    e.local_ref = "eeeeeeee-0000-4000-8000-00000000000" + std::to_string(id);
    return e;
}

// The shift starts at 09:00 on its day, six hours before the test clock when the default day is
// used.
EmployeeShiftRecord open(const std::string& id, std::int64_t employee, const std::string& point = kHere,
                         const std::string& day = "2026-06-16") {
    EmployeeShiftRecord s;
    s.local_shift_id = id;
    s.employee_id = employee;
    s.point_id = point;
    s.status = "active";
    s.date = day;
    s.started_at = day + "T09:00:00+03:00";
    return s;
}

LoginRecord signedIn(const std::string& role) {
    LoginRecord l;
    l.role = role;
    l.employeeId = 7;
    return l;
}

// The shift a money operation takes at the point: the user's own first, and
// only one the shift rule accepts (an administrator's own, another role's at
// a point of their scope, still within its day).
TEST(PointOpenShiftsTest, TheOperationTakesTheUsersOwnUsableShiftOfThePoint) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-06-16T15:00:00+03:00"));
    struct Case {
        const char* what;
        const char* role;
        std::vector<EmployeeShiftRecord> shifts;
        std::string taken;
    };
    // The other's shift comes first in the list, so taking the first entry would fail the first
    // case. The same single shift is refused to an administrator and given to a cashier.
    const std::vector<Case> cases = {
        {"own after another's", "admin", {open("s-other", 5), open("s-own", 7)}, "s-own"},
        {"only another's, administrator", "admin", {open("s-other", 5)}, ""},
        {"only another's, cashier", "cashier", {open("s-other", 5)}, "s-other"},
        {"own at another point", "admin", {open("s-there", 7, kThere)}, ""},
        {"own of yesterday still open", "admin", {open("s-old", 7, kHere, "2026-06-15")}, ""},
        {"none open", "admin", {}, ""},
    };
    for (const Case& c : cases) {
        const LoginRecord login = signedIn(c.role);
        RentalResponsibleContext context;
        context.login = &login;
        context.clock = &clock;
        context.findEmployeeForCurrentUser = [] { return std::optional<EmployeeRecord>(person(7)); };
        context.isPointInUserScope = [](const RentalPoint& p) { return p.external_id == std::string(kHere); };
        const std::optional<EmployeeShiftRecord> taken = usableShiftOfPoint(context, c.shifts, here());
        // No shift taken reads as an empty id, which is what the refused cases expect.
        EXPECT_EQ(taken ? taken->local_shift_id.value_or("") : std::string(), c.taken) << c.what;
    }
}

}  // namespace
}  // namespace nurv
