/*
 * Builds the scope of a rental operation and decides which cash shift, if any, it may go into. Two
 * routes lead to a scope: checkRentalCommandScope with a shift, and the shiftless functions, which
 * need a permitted administrator. resolveShiftForActorCommand and findUsableShiftAtPoint filter an
 * offered shift and answer with none instead of throwing, while the scope builders and
 * resolveRentalResponsible throw StateError with a message. The filters share the same tests for
 * status, point and time, so a change to one of those helpers affects both.
 */
#include "rentals/operations/scope/rental_command_scope.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/words/word_key.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "session/records/role_words.h"

namespace nurv {

namespace {

bool isActiveShift(const EmployeeShiftRecord& shift) { return toLowerText(trimText(shift.status)) == "active"; }

// A shift that comes from the work schedule is a plan, not an open cash shift, so both filters
// reject it even when its status is "active".
bool isScheduleShift(const EmployeeShiftRecord& shift) {
    return toLowerText(trimText(shift.schedule_source)) == "work_schedule";
}

std::optional<Instant> parsedTime(const std::optional<std::string>& text, const Clock& clock) {
    if (!text) return std::nullopt;
    return parseFlexibleDate(trimText(*text), clock);
}

// Works on the local calendar day: a moment at 20:00 and one at 01:30 the same date both give
// 23:59 of that date, so a shift does not run on past midnight.
std::optional<Instant> localDayEnd(const Instant& moment) {
    const CalendarFields day = moment.toLocal().fields();
    return Instant::fromLocalFields(CalendarFields{day.year, day.month, day.day, 23, 59, 0, 0});
}

// Within the shift's start and completion (each checked when it parses) and
// before the end of its business day.
bool usableAt(const EmployeeShiftRecord& shift, const Instant& at, const std::optional<Instant>& dayEnd,
              const Clock& clock) {
    // Both bounds are inclusive: an operation exactly at the start or at the completion passes. A
    // missing or unparseable time sets no bound.
    if (const std::optional<Instant> started = parsedTime(shift.started_at, clock); started && at < *started) {
        return false;
    }
    if (const std::optional<Instant> completed = parsedTime(shift.completed_at, clock); completed && at > *completed) {
        return false;
    }
    // The day's end is exclusive: with 23:59:00 as the end, 23:58:59 passes and 23:59:00 does not.
    // With no known day there is no limit.
    return !dayEnd || at < *dayEnd;
}

RentalCommandScope shiftlessScope(const std::string& refusal, const LoginRecord* login, bool permitted,
                                  const EmployeeRecord& employee, const RentalPoint& point) {
    // The right is checked before the ids, so a user without it gets the refusal text and not a
    // complaint about an id. Being an administrator is not enough; the caller's permission is
    // needed as well.
    if (!isAdministratorLogin(login) || !permitted) throw StateError(refusal);
    RentalCommandScope scope;
    scope.point_id = requireServerUuid(point.external_id, "point");
    scope.employee_id = requireServerUuid(employee.local_ref, "employee");
    scope.employee = employee;
    // shift_id stays empty, which marks the scope as one without a shift.
    return scope;
}

}  // namespace

bool shiftBelongsToPoint(const EmployeeShiftRecord& shift, const RentalPoint& point) {
    const std::string shiftPoint = toLowerText(trimText(shift.point_id.value_or(std::string())));
    // Once the shift carries a point id, the name is not consulted: a different id, or a point
    // without one, means no match even under equal names. Ids are compared trimmed and without
    // regard to case.
    if (!shiftPoint.empty()) return shiftPoint == toLowerText(trimText(point.external_id.value_or(std::string())));
    const std::string shiftName = normaliseWordKey(shift.point_name);
    return !shiftName.empty() && shiftName == normaliseWordKey(point.name);
}

RentalCommandScope checkRentalCommandScope(const LoginRecord* login, const EmployeeRecord& employee,
                                           const RentalPoint& point, const EmployeeShiftRecord& shift) {
    RentalCommandScope scope;
    // The ids are taken before the shift's status is looked at, so a failure there comes ahead of
    // the messages about the shift.
    scope.point_id = requireServerUuid(point.external_id, "point");
    scope.employee_id = requireServerUuid(employee.local_ref, "employee");
    scope.shift_id = requireServerUuid(shift.local_shift_id, "shift");
    if (!isActiveShift(shift)) throw StateError("Откройте смену, чтобы провести операцию проката.");
    if (!shiftBelongsToPoint(shift, point)) throw StateError("Открытая смена относится к другой точке.");
    // A non-administrator acts only as the employee bound to their account;
    // without a login or binding nobody can vouch for the employee.
    if (!isAdministratorLogin(login) && (login == nullptr || !login->employeeId || *login->employeeId != employee.id)) {
        throw StateError("Аккаунт привязан к другому сотруднику.");
    }
    scope.employee = employee;
    return scope;
}

RentalCommandScope closeWithoutShiftScope(const LoginRecord* login, bool permitted, const EmployeeRecord& employee,
                                          const RentalPoint& point) {
    return shiftlessScope("Rental close without an active shift requires administrator permission.", login, permitted,
                          employee, point);
}

// actionWord only goes into the refusal text; the conditions are those of closeWithoutShiftScope.
RentalCommandScope requireShiftlessAdministrator(const std::string& actionWord, const LoginRecord* login,
                                                 bool permitted, const EmployeeRecord& employee,
                                                 const RentalPoint& point) {
    return shiftlessScope("Rental " + actionWord + " without an active shift requires administrator permission.", login,
                          permitted, employee, point);
}

std::optional<Instant> shiftBusinessDayEnd(const EmployeeShiftRecord& shift, const Clock& clock) {
    // The start is tried when the date is missing or does not parse. If neither parses, the result
    // is empty and usableAt applies no day limit.
    for (const std::optional<std::string>& text : {std::optional<std::string>(shift.date), shift.started_at}) {
        if (const std::optional<Instant> moment = parsedTime(text, clock)) return localDayEnd(*moment);
    }
    return std::nullopt;
}

std::optional<EmployeeShiftRecord> resolveShiftForActorCommand(const LoginRecord* login,
                                                               const std::optional<Instant>& operationTime,
                                                               const RentalPoint& point,
                                                               const std::optional<EmployeeShiftRecord>& shift,
                                                               const Clock& clock) {
    // A non-administrator's shift passes through untested; checkRentalCommandScope is what checks
    // its status and point. The code below dereferences login and relies on this line having
    // returned for a null one.
    if (!isAdministratorLogin(login)) return shift;
    if (!shift || !isActiveShift(*shift) || isScheduleShift(*shift)) return std::nullopt;
    if (trimText(shift->local_shift_id.value_or(std::string())).empty()) return std::nullopt;
    // An administrator can see other people's shifts, so both employee ids must be present and
    // equal; a missing id on either side counts as no match.
    if (!login->employeeId || !shift->employee_id || *login->employeeId != *shift->employee_id) return std::nullopt;
    if (!shiftBelongsToPoint(*shift, point)) return std::nullopt;
    // The shift is judged at the moment of the operation, not of the call: an operation at 09:00
    // does not fit a shift started at 10:00, even when it is recorded at 12:00.
    const Instant at = operationTime.value_or(clock.now());
    if (!usableAt(*shift, at, shiftBusinessDayEnd(*shift, clock), clock)) return std::nullopt;
    return shift;
}

std::optional<EmployeeShiftRecord> findUsableShiftAtPoint(const RentalResponsibleContext& context,
                                                          const std::optional<EmployeeShiftRecord>& shift,
                                                          const RentalPoint& point) {
    if (!shift || !isActiveShift(*shift) || isScheduleShift(*shift)) return std::nullopt;
    if (trimText(shift->local_shift_id.value_or(std::string())).empty()) return std::nullopt;
    if (!shiftBelongsToPoint(*shift, point)) return std::nullopt;
    const std::optional<EmployeeRecord> employee =
        context.findEmployeeForCurrentUser ? context.findEmployeeForCurrentUser() : std::nullopt;
    // Without an employee behind the user no shift is usable, whatever the login's role.
    if (!employee) return std::nullopt;
    // The role decides the ownership test: an administrator needs their own shift, while another
    // login may use a colleague's shift as long as the point is in its scope. Without a scope
    // callback the answer is no.
    if (isAdministratorLogin(context.login)) {
        if (!shift->employee_id || *shift->employee_id != employee->id) return std::nullopt;
    } else if (!context.isPointInUserScope || !context.isPointInUserScope(point)) {
        return std::nullopt;
    }
    // The context's clock is dereferenced unchecked, so it must not be null; by default it is the
    // system clock.
    const Clock& clock = *context.clock;
    const std::optional<Instant> effective = shiftEffectiveDate(*shift, clock);
    const std::optional<Instant> dayEnd = effective ? localDayEnd(*effective) : std::nullopt;
    if (!usableAt(*shift, clock.now(), dayEnd, clock)) return std::nullopt;
    return shift;
}

// The context is held by pointer across the awaits and must outlive the task; the other arguments
// are taken by value for the same reason. Errors thrown here reach the caller when it awaits the
// task.
QCoro::Task<RentalResponsibleResolution> resolveRentalResponsible(const RentalResponsibleContext* context,
                                                                  std::string purpose, std::optional<RentalPoint> point,
                                                                  std::optional<EmployeeRecord> chosen) {
    if (!point || trimText(point->external_id.value_or(std::string())).empty()) {
        throw StateError("Выберите точку, чтобы " + purpose + ".");
    }
    std::optional<EmployeeRecord> account;
    if (context->resolveActingEmployee) account = co_await context->resolveActingEmployee();
    // An explicit choice wins over the account's own employee, who is still kept for the
    // administrator's shift lookup below.
    const std::optional<EmployeeRecord> responsible = chosen ? chosen : account;
    const bool administrator = isAdministratorLogin(context->login);
    if (!administrator && !responsible) {
        throw StateError(context->employeeBindingMissingMessage ? context->employeeBindingMissingMessage()
                                                                : std::string());
    }
    RentalResponsibleResolution resolution;
    resolution.point = *point;
    if (administrator) {
        if (!responsible || trimText(responsible->local_ref.value_or(std::string())).empty()) {
            throw StateError("Выберите ответственного сотрудника с UUID нового API.");
        }
        std::optional<EmployeeShiftRecord> open;
        if (context->loadCashRegisterState) {
            // The register is asked about the administrator's own account, not the chosen
            // employee: the sale may be credited to a colleague, but the shift has to be the
            // administrator's.
            const std::optional<std::int64_t> accountId = account ? std::optional(account->id) : std::nullopt;
            open = co_await context->loadCashRegisterState(*point, accountId);
        }
        resolution.responsible = *responsible;
        // A missing or unusable shift is no error for an administrator; the resolution then simply
        // carries none.
        resolution.shift = findUsableShiftAtPoint(*context, open, *point);
        co_return resolution;
    }
    std::optional<EmployeeShiftRecord> open;
    // Here the lookup uses the responsible employee, who is known to exist because the check above
    // threw otherwise. Without a loader no shift is found and the operation is refused.
    if (context->loadCashRegisterState) open = co_await context->loadCashRegisterState(*point, responsible->id);
    if (!open || !isActiveShift(*open)) {
        std::string text = "На точке «" + point->name + "» нет активной смены";
        if (responsible) text += " для " + responsible->name;
        throw StateError(text + ". Сначала откройте смену.");
    }
    // Checked after the shift, so a user lacking both is first told to open a shift.
    if (trimText(responsible->local_ref.value_or(std::string())).empty()) {
        throw StateError("Сотрудник аккаунта не имеет UUID нового API.");
    }
    resolution.responsible = *responsible;
    resolution.shift = open;
    co_return resolution;
}

}  // namespace nurv
