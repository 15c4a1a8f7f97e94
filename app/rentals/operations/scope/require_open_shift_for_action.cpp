#include "rentals/operations/scope/require_open_shift_for_action.h"

#include "core/base/text.h"
#include "session/records/role_words.h"
#include "session/scope/point_scope.h"

#include <exception>

namespace nurv {

namespace {

void refuseMoneyAction(const OpenShiftRequirementContext& context, const std::string& text) {
    if (context.showOperationError) context.showOperationError(kOpenShiftRefusalTitle, text);
}

}  // namespace

std::optional<Instant> recordCalendarDay(const EmployeeShiftRecord& shift, const Clock& clock) {
    const std::optional<Instant> day = shiftEffectiveDate(shift, clock);
    if (!day) return std::nullopt;
    const CalendarFields local = day->toLocal().fields();
    return Instant::fromLocalFields({local.year, local.month, local.day, 23, 59, 0, 0});
}

bool isOpenShiftOfPoint(const EmployeeShiftRecord& shift, const RentalPoint& point) {
    return normalizedKey(shift.status) == "active" && sameNormalisedName(shift.point_name, point.name);
}

bool openShiftStillUsable(const EmployeeShiftRecord& shift, const Clock& clock) {
    const std::optional<Instant> cutOff = recordCalendarDay(shift, clock);
    return !cutOff || clock.now() < *cutOff;
}

QCoro::Task<bool> requireOpenShiftForAction(const OpenShiftRequirementContext* context,
                                            std::optional<RentalPoint> point, std::string actionWords) {
    if (isAdministratorLogin(context->login)) co_return true;
    std::optional<EmployeeRecord> employee;
    if (context->resolveActingEmployee) employee = co_await context->resolveActingEmployee();
    if (!employee) {
        refuseMoneyAction(*context,
                          context->employeeBindingMissingMessage ? context->employeeBindingMissingMessage() : "");
        co_return false;
    }
    if (!point) {
        refuseMoneyAction(*context, "Выберите точку, чтобы " + actionWords + ".");
        co_return false;
    }
    bool open = false;
    bool usable = false;
    try {
        const std::vector<EmployeeShiftRecord> shifts =
            context->workspaceShifts ? context->workspaceShifts() : std::vector<EmployeeShiftRecord>();
        for (const EmployeeShiftRecord& shift : shifts) {
            if (!isOpenShiftOfPoint(shift, *point)) continue;
            open = true;
            if (openShiftStillUsable(shift, *context->clock)) usable = true;
        }
    } catch (const std::exception&) {
        refuseMoneyAction(*context, "Не удалось прочитать локальную смену точки «" + point->name +
                                        "». Перезапустите НУРВ и повторите действие. Данные не потеряны.");
        co_return false;
    }
    if (usable) co_return true;
    if (open) {
        refuseMoneyAction(*context, kShiftClosedAt2359Message);
    } else {
        refuseMoneyAction(
            *context, "Сначала откройте смену на точке «" + point->name + "» — без смены нельзя " + actionWords + ".");
    }
    co_return false;
}

}  // namespace nurv
