/*
 * Checks who may run a rental command at a point and under which shift. The helpers build a point,
 * employee, shift and login that agree with each other, and each test breaks one thing at a time.
 * checkRentalCommandScope validates a complete set, resolveShiftForActorCommand and
 * findUsableShiftAtPoint decide whether a shift may be used, and resolveRentalResponsible combines
 * account, chosen employee and register state. Refusals are compared by their exact text, so the
 * order of the checks matters as well as their outcome.
 */
#include "rentals/operations/scope/rental_command_scope.h"

#include "cache/records/projections/employee_projection.h"
#include "cache/records/shift_record.h"
#include "core/base/errors.h"
#include "session/records/auth_session.h"
#include "session/records/login_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/scoped_time_zone.h"

namespace nurv {
namespace {

const char* const kPointId = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kEmployeeRef = "eeeeeeee-0000-4000-8000-000000000001";
const char* const kRentalCommandScopeShiftId = "5a5a5a5a-0000-4000-8000-000000000001";

// Turns a refusal into its text and a pass into none, so both fit one table. Exceptions other than
// StateError pass through and fail the test.
std::string rentalCommandScopeRefusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const StateError& error) {
        return error.what();
    }
    return "none";
}

RentalPoint point(const std::string& name = "Набережная") { return RentalPoint{1, name, std::string(kPointId)}; }

EmployeeRecord employee(std::int64_t id = 7) {
    EmployeeRecord e;
    e.id = id;
    e.name = "Анна";
    e.local_ref = kEmployeeRef;
    return e;
}

// Has no point_id, so it is matched to the point by name unless a test sets one.
EmployeeShiftRecord shift(const std::string& pointName = "Набережная") {
    EmployeeShiftRecord s;
    s.employee_id = 7;
    s.point_name = pointName;
    s.status = "active";
    s.date = "2026-01-01";
    s.started_at = "2026-01-01T09:00:00+03:00";
    s.local_shift_id = kRentalCommandScopeShiftId;
    return s;
}

// The default employee 7 is the one on the default employee and shift, so the account counts as
// bound to them.
LoginRecord login(const std::string& role, std::optional<std::int64_t> employeeId = 7) {
    LoginRecord l;
    l.role = role;
    l.employeeId = employeeId;
    return l;
}

TEST(RentalCommandScopeTest, ChecksInOrder) {
    const LoginRecord cashier = login("cashier");
    const RentalCommandScope scope = checkRentalCommandScope(&cashier, employee(), point(), shift());
    EXPECT_EQ(scope.point_id, kPointId);
    EXPECT_EQ(scope.shift_id, kRentalCommandScopeShiftId);
    EXPECT_EQ(scope.employee_id, kEmployeeRef);

    // Used together with a missing id in the first cases: the id message must win, which proves
    // that ids are checked before the shift's status.
    EmployeeShiftRecord inactive = shift();
    inactive.status = "closed";
    RentalPoint noId = point();
    noId.external_id = "abc";
    EmployeeRecord noRef = employee();
    noRef.local_ref.reset();
    // Copied from the closed shift, so it has two faults; the expected text is the one about the
    // id.
    EmployeeShiftRecord noShiftId = inactive;
    noShiftId.local_shift_id.reset();
    const LoginRecord other = login("cashier", 8);
    const LoginRecord unbound = login("cashier", std::nullopt);
    // Employee 99 is nobody in this test, yet the check passes: administrators are not held to the
    // binding that refuses the cashier with number 8.
    const LoginRecord admin = login("admin", 99);
    EmployeeShiftRecord blankName = shift("  ");
    // The name differs but the id is the same apart from case and spaces, and the shift is
    // accepted. With otherId the name agrees and the id does not, and it is refused, so an id
    // outweighs the name.
    EmployeeShiftRecord byId = shift("Другая");
    byId.point_id = " A0A0A0A0-0000-4000-8000-000000000001 ";
    EmployeeShiftRecord otherId = shift();
    otherId.point_id = "a0a0a0a0-0000-4000-8000-000000000002";
    const std::function<void()> cases[] = {
        [&] { checkRentalCommandScope(&cashier, employee(), noId, inactive); },
        [&] { checkRentalCommandScope(&cashier, noRef, point(), inactive); },
        [&] { checkRentalCommandScope(&cashier, employee(), point(), noShiftId); },
        [&] { checkRentalCommandScope(&cashier, employee(), point(), inactive); },
        [&] { checkRentalCommandScope(&cashier, employee(), point(), shift("Вокзал")); },
        [&] { checkRentalCommandScope(&cashier, employee(), point(), blankName); },
        [&] { checkRentalCommandScope(&cashier, employee(), point(), otherId); },
        [&] { checkRentalCommandScope(&other, employee(), point(), shift()); },
        [&] { checkRentalCommandScope(&unbound, employee(), point(), shift()); },
        [&] { checkRentalCommandScope(nullptr, employee(), point(), shift()); },
        [&] { checkRentalCommandScope(&admin, employee(), point(), shift()); },
        [&] { checkRentalCommandScope(&cashier, employee(), point(), byId); },
    };
    // Paired with cases by index, so a case added or moved there needs the same change here.
    const std::string expected[] = {
        "point must have a valid server UUID.",
        "employee must have a valid server UUID.",
        "shift must have a valid server UUID.",
        "Откройте смену, чтобы провести операцию проката.",
        "Открытая смена относится к другой точке.",
        "Открытая смена относится к другой точке.",
        "Открытая смена относится к другой точке.",
        "Аккаунт привязан к другому сотруднику.",
        "Аккаунт привязан к другому сотруднику.",
        "Аккаунт привязан к другому сотруднику.",
        "none",
        "none",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(rentalCommandScopeRefusal(cases[i]), expected[i]) << i;
}

TEST(RentalCommandScopeTest, ShiftlessScopesNeedAPermittedAdministrator) {
    const LoginRecord admin = login("super_admin");
    const LoginRecord cashier = login("cashier");
    // super_admin counts as an administrator. The permission flag is a separate condition: an
    // administrator without it and a cashier with it are both refused below.
    EXPECT_FALSE(requireShiftlessAdministrator("create", &admin, true, employee(), point()).shift_id.has_value());
    EXPECT_EQ(
        rentalCommandScopeRefusal([&] { requireShiftlessAdministrator("create", &admin, false, employee(), point()); }),
        "Rental create without an active shift requires administrator permission.");
    // The first argument becomes the verb of the message.
    EXPECT_EQ(rentalCommandScopeRefusal(
                  [&] { requireShiftlessAdministrator("update", &cashier, true, employee(), point()); }),
              "Rental update without an active shift requires administrator permission.");
    EXPECT_EQ(rentalCommandScopeRefusal([&] { closeWithoutShiftScope(nullptr, true, employee(), point()); }),
              "Rental close without an active shift requires administrator permission.");
    // An empty reference is refused like an absent one. Role and permission are fine here, so the
    // check gets as far as the UUID.
    EmployeeRecord noRef = employee();
    noRef.local_ref = "";
    EXPECT_EQ(rentalCommandScopeRefusal([&] { closeWithoutShiftScope(&admin, true, noRef, point()); }),
              "employee must have a valid server UUID.");
}

TEST(RentalCommandScopeTest, AdministratorsKeepOnlyTheirOwnUsableShift) {
    testing::FakeClock clock;
    const LoginRecord admin = login("admin");
    const LoginRecord cashier = login("cashier");
    // Asks whether the shift survives for this user at the given moment. The moment is passed in
    // explicitly, so the clock's own time does not decide these cases.
    const auto kept = [&](const LoginRecord& who, const char* at, EmployeeShiftRecord s, RentalPoint p = point()) {
        return resolveShiftForActorCommand(&who, Instant::parseIso8601(at), p, s, clock).has_value();
    };
    EXPECT_TRUE(kept(admin, "2026-01-01T23:58:59+03:00", shift()));
    // Strictly before 23:59 local of the shift's day.
    EXPECT_FALSE(kept(admin, "2026-01-01T23:59:00+03:00", shift()));
    // The shift serves its own day from its start: the next morning is too late, and 08:59 is a
    // minute before the 09:00 start.
    EXPECT_FALSE(kept(admin, "2026-01-02T10:00:00+03:00", shift()));
    EXPECT_FALSE(kept(admin, "2026-01-01T08:59:00+03:00", shift()));
    EmployeeShiftRecord others = shift();
    others.employee_id = 8;
    EXPECT_FALSE(kept(admin, "2026-01-01T12:00:00+03:00", others));
    EmployeeShiftRecord schedule = shift();
    // A shift that comes from the work schedule does not count as opened, and the marker is read
    // without regard to case or spaces.
    schedule.schedule_source = " Work_Schedule ";
    EXPECT_FALSE(kept(admin, "2026-01-01T12:00:00+03:00", schedule));
    EXPECT_FALSE(kept(admin, "2026-01-01T12:00:00+03:00", shift("Вокзал")));
    // Two blank names are equal but do not count as the same point.
    EXPECT_FALSE(kept(admin, "2026-01-01T12:00:00+03:00", shift(""), point("")));
    // With no employee on the account, the shift cannot be shown to be the administrator's own.
    EXPECT_FALSE(kept(login("admin", std::nullopt), "2026-01-01T12:00:00+03:00", shift()));
    // Point names are compared without case or outer spaces, Cyrillic letters included.
    EXPECT_TRUE(kept(admin, "2026-01-01T12:00:00+03:00", shift(" набережная ")));
    EmployeeShiftRecord closed = shift();
    closed.status = "closed";
    // For a cashier the shift is returned even closed and two days old; the filter above applies
    // to administrators. Its status is left to checkRentalCommandScope, which refuses a closed
    // one.
    EXPECT_TRUE(kept(cashier, "2026-01-03T12:00:00+03:00", closed));
    EXPECT_FALSE(resolveShiftForActorCommand(&cashier, std::nullopt, point(), std::nullopt, clock).has_value());
    EXPECT_EQ(shiftBusinessDayEnd(shift(), clock), Instant::parseIso8601("2026-01-01T23:59:00+03:00"));
}

TEST(RentalCommandScopeTest, UsableShiftOnScreen) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-01-01T12:00:00+03:00"));
    const LoginRecord admin = login("admin");
    const LoginRecord cashier = login("cashier");
    RentalResponsibleContext context;
    context.clock = &clock;
    context.login = &admin;
    context.findEmployeeForCurrentUser = [] { return std::optional<EmployeeRecord>(employee()); };
    // Captured by reference, so changing the flag later changes what the context answers.
    bool inScope = true;
    context.isPointInUserScope = [&](const RentalPoint&) { return inScope; };
    EXPECT_TRUE(findUsableShiftAtPoint(context, shift(), point()).has_value());
    EmployeeShiftRecord others = shift();
    others.employee_id = 8;
    EXPECT_FALSE(findUsableShiftAtPoint(context, others, point()).has_value());
    // The same colleague's shift is now offered, because a cashier may work on another's shift
    // where the point is in their scope.
    context.login = &cashier;
    EXPECT_TRUE(findUsableShiftAtPoint(context, others, point()).has_value());
    inScope = false;
    EXPECT_FALSE(findUsableShiftAtPoint(context, others, point()).has_value());
    inScope = true;
    // Scope is restored first, so the blank point name is the sole reason for this refusal.
    EXPECT_FALSE(findUsableShiftAtPoint(context, shift(""), point("")).has_value());
    // The context still holds the cashier: here the end of the day binds other roles too, unlike
    // in resolveShiftForActorCommand.
    clock.setNow(*Instant::parseIso8601("2026-01-01T23:59:00+03:00"));
    EXPECT_FALSE(findUsableShiftAtPoint(context, shift(), point()).has_value());
}

// The administrator's shift as the open command caches it (opened_at in UTC,
// no date) stays theirs for the whole local day it was opened on.
TEST(RentalCommandScopeTest, AnAdministratorsShiftOpenedAfterLocalMidnightServesItsDay) {
    // At UTC+5 the opening at 19:30Z on 1 January is 00:30 on 2 January. A day taken from the UTC
    // date would end at 23:59 on the 1st, before the shift was even opened.
    const testing::ScopedTimeZone zone("Asia/Yekaterinburg");
    const LoginRecord admin = login("admin");
    RentalResponsibleContext context;
    context.login = &admin;
    context.findEmployeeForCurrentUser = [] { return std::optional<EmployeeRecord>(employee()); };
    CachedEntityRecord record;
    record.entity_id = kRentalCommandScopeShiftId;
    record.payload = Json{{"point_id", kPointId},
                          {"status", "open"},
                          {"employee_local_id", 7},
                          {"employee_id", kEmployeeRef},
                          {"opened_at", "2026-01-01T19:30:00Z"}};
    const EmployeeShiftRecord open = openShiftFromCashShiftEntity(record, {point()});
    struct Case {
        const char* at;
        bool usable;
    };
    // One minute after opening, the middle of the day, and the first minute at which the day is
    // over.
    for (const Case c : {Case{"2026-01-02T00:31:00+05:00", true}, Case{"2026-01-02T10:00:00+05:00", true},
                         Case{"2026-01-02T23:59:00+05:00", false}}) {
        testing::FakeClock clock(*Instant::parseIso8601(c.at));
        // The clock lives for one pass of the loop, so the context is pointed at the new one
        // before each use.
        context.clock = &clock;
        EXPECT_EQ(findUsableShiftAtPoint(context, open, point()).has_value(), c.usable) << c.at;
        // The command check must agree with the screen check. Without an explicit moment it takes
        // the time from the clock.
        EXPECT_EQ(resolveShiftForActorCommand(&admin, std::nullopt, point(), open, clock).has_value(), c.usable)
            << c.at;
    }
}

// The administrator's shift stays theirs once the server's copy of the row
// (no local employee number) has replaced the one the open command cached:
// the employee of the account, as the employee cache projects it, and the
// account's own employee number both match the row's server employee id.
TEST(RentalCommandScopeTest, TheServersCopyOfTheShiftStaysTheAdministrators) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-01-01T12:00:00+03:00"));
    CachedEntityRecord person;
    person.entity_id = kEmployeeRef;
    person.payload = Json{{"name", "Смирнова Ольга"}, {"point_id", kPointId}};
    // The employee's number comes out of the projection and is not written in the test, so own.id
    // below is what the cache would hold.
    const EmployeeRecord own = projectEmployeeRecord(person, {});
    // The session user carries the employee's UUID alone. The account's employee number has to be
    // worked out from it and agree with the projected one.
    LoginRecord admin = loginRecordFromSessionUser(
        readSessionUser(Json{{"id", "u-1"}, {"login", "admin"}, {"role", "admin"}, {"employee_id", kEmployeeRef}}));
    RentalResponsibleContext context;
    context.clock = &clock;
    context.login = &admin;
    context.findEmployeeForCurrentUser = [&] { return std::optional<EmployeeRecord>(own); };
    // 06:00Z is 09:00 at UTC+3, so at the clock's 12:00 the shift is within its day. The employee
    // is named by UUID alone.
    const Json server{{"id", kRentalCommandScopeShiftId},
                      {"point_id", kPointId},
                      {"status", "open"},
                      {"employee_id", kEmployeeRef},
                      {"opened_at", "2026-01-01T06:00:00Z"}};
    Json cached = server;
    cached["employee_local_id"] = own.id;
    // Both forms of the row must give the same answer; the second lacks the local number, so the
    // match rests on employee_id.
    for (const Json& payload : {cached, server}) {
        CachedEntityRecord row;
        row.entity_id = kRentalCommandScopeShiftId;
        row.payload = payload;
        const EmployeeShiftRecord open = openShiftFromCashShiftEntity(row, {point()});
        EXPECT_TRUE(findUsableShiftAtPoint(context, open, point()).has_value()) << payload.dump();
        EXPECT_TRUE(resolveShiftForActorCommand(&admin, std::nullopt, point(), open, clock).has_value())
            << payload.dump();
    }
}

// Wraps a ready value as a task for the context's asynchronous calls. The value is taken by copy,
// so the coroutine owns it and does not depend on the caller's variable; shiftTask works the same
// way.
QCoro::Task<std::optional<EmployeeRecord>> employeeTask(std::optional<EmployeeRecord> value) { co_return value; }

QCoro::Task<std::optional<EmployeeShiftRecord>> shiftTask(std::optional<EmployeeShiftRecord> value) { co_return value; }

TEST(RentalCommandScopeTest, ResponsibleEmployeeOfANewRental) {
    testing::FakeClock clock(*Instant::parseIso8601("2026-01-01T12:00:00+03:00"));
    const LoginRecord cashier = login("cashier");
    const LoginRecord admin = login("admin");
    // The context's lambdas capture account and open by reference, so assigning to them between
    // calls changes what the next resolve sees.
    std::optional<EmployeeRecord> account = employee();
    std::optional<EmployeeShiftRecord> open = shift();
    // Records the employee number of each register request, to show whose shift was asked for.
    std::vector<std::optional<std::int64_t>> askedFor;
    RentalResponsibleContext context;
    context.clock = &clock;
    context.login = &cashier;
    context.findEmployeeForCurrentUser = [&] { return account; };
    context.isPointInUserScope = [](const RentalPoint&) { return true; };
    context.resolveActingEmployee = [&] { return employeeTask(account); };
    context.employeeBindingMissingMessage = [] { return std::string("Аккаунт не привязан к сотруднику."); };
    context.loadCashRegisterState = [&](RentalPoint, std::optional<std::int64_t> id) {
        askedFor.push_back(id);
        return shiftTask(open);
    };
    // Runs the resolver to its end. The action text becomes the tail of the refusal that asks for
    // a point.
    const auto resolve = [&](std::optional<RentalPoint> p, std::optional<EmployeeRecord> chosen = std::nullopt) {
        return testing::runTask(resolveRentalResponsible(&context, "создать прокат", p, chosen));
    };
    const auto refused = [&](std::optional<RentalPoint> p, std::optional<EmployeeRecord> chosen = std::nullopt) {
        return rentalCommandScopeRefusal([&] { resolve(p, chosen); });
    };

    EXPECT_EQ(resolve(point()).shift->local_shift_id, kRentalCommandScopeShiftId);
    RentalPoint noId = point();
    // A blank point id is refused just like no point at all.
    noId.external_id = " ";
    EXPECT_EQ(refused(noId), "Выберите точку, чтобы создать прокат.");
    EXPECT_EQ(refused(std::nullopt), "Выберите точку, чтобы создать прокат.");
    // A cashier cannot go on without an open shift, and the message names both point and employee.
    open.reset();
    EXPECT_EQ(refused(point()), "На точке «Набережная» нет активной смены для Анна. Сначала откройте смену.");
    open = shift();
    account.reset();
    EXPECT_EQ(refused(point()), "Аккаунт не привязан к сотруднику.");
    // The account is still empty, but a chosen employee gets past the binding message and is then
    // refused for having no UUID.
    EmployeeRecord noRef = employee(9);
    noRef.local_ref.reset();
    EXPECT_EQ(refused(point(), noRef), "Сотрудник аккаунта не имеет UUID нового API.");

    context.login = &admin;
    account = employee();
    // Drops the requests of the cashier's calls, so the count below covers one resolve.
    askedFor.clear();
    // The administrator names employee 12 as responsible, while the shift still has to be their
    // own, that of employee 7.
    const RentalResponsibleResolution chosen = resolve(point(), employee(12));
    EXPECT_EQ(chosen.responsible.id, 12);
    // An assertion that stops the test, so the element read next is known to exist.
    ASSERT_EQ(askedFor.size(), 1U);
    EXPECT_EQ(askedFor[0], 7);  // asked with the account's employee
    EXPECT_TRUE(chosen.shift.has_value());
    // The same record gets another text for an administrator, who is asked to choose a different
    // employee.
    EXPECT_EQ(refused(point(), noRef), "Выберите ответственного сотрудника с UUID нового API.");
    // The shift now belongs to the chosen employee and not to the administrator. It is dropped
    // without a refusal, so the rental goes on with no shift.
    open->employee_id = 12;
    EXPECT_FALSE(resolve(point(), employee(12)).shift.has_value());
}

}  // namespace
}  // namespace nurv
