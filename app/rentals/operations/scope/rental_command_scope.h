#pragma once
// The scope a business operation runs under (point, cash shift, acting
// employee) and the rules that decide and check it: which shift an
// administrator's command may still use, when a command may run without a
// shift, and who is responsible for a new rental.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct RentalCommandScope {
    std::string point_id;
    std::optional<std::string> shift_id;
    std::string employee_id;
    EmployeeRecord employee;
};

struct RentalResponsibleResolution {
    RentalPoint point;
    EmployeeRecord responsible;
    std::optional<EmployeeShiftRecord> shift;
};

// Checks the point, employee and shift ids, that the shift is active and the
// point's, and that a non-administrator acts as their own bound employee.
RentalCommandScope checkRentalCommandScope(const LoginRecord* login, const EmployeeRecord& employee,
                                           const RentalPoint& point, const EmployeeShiftRecord& shift);
// A scope without shift for an administrator the caller permits.
RentalCommandScope closeWithoutShiftScope(const LoginRecord* login, bool permitted, const EmployeeRecord& employee,
                                          const RentalPoint& point);
RentalCommandScope requireShiftlessAdministrator(const std::string& actionWord, const LoginRecord* login,
                                                 bool permitted, const EmployeeRecord& employee,
                                                 const RentalPoint& point);
// The offered shift for a non-administrator; for an administrator only a
// shift of their own that is usable at the point and time.
std::optional<EmployeeShiftRecord> resolveShiftForActorCommand(const LoginRecord* login,
                                                               const std::optional<Instant>& operationTime,
                                                               const RentalPoint& point,
                                                               const std::optional<EmployeeShiftRecord>& shift,
                                                               const Clock& clock = Clock::system());
// 23:59 local of the calendar day of the shift's date, else its start.
std::optional<Instant> shiftBusinessDayEnd(const EmployeeShiftRecord& shift, const Clock& clock = Clock::system());
// True when the shift belongs to the point: by point id where the shift
// carries one, else by name; a blank name matches nothing.
bool shiftBelongsToPoint(const EmployeeShiftRecord& shift, const RentalPoint& point);

// What the shell provides to choose a shift and the responsible employee.
struct RentalResponsibleContext {
    const LoginRecord* login = nullptr;
    std::function<std::optional<EmployeeRecord>()> findEmployeeForCurrentUser;
    std::function<bool(const RentalPoint&)> isPointInUserScope;
    std::function<QCoro::Task<std::optional<EmployeeRecord>>()> resolveActingEmployee;
    std::function<std::string()> employeeBindingMissingMessage;
    // The open shift the cash register reports for the point and employee.
    std::function<QCoro::Task<std::optional<EmployeeShiftRecord>>(RentalPoint, std::optional<std::int64_t>)>
        loadCashRegisterState;
    const Clock* clock = &Clock::system();
};

// The shift when an operation at the point may go into it: open (not a
// schedule shift), with a local shift id, of the point, for a user who is an
// employee: an administrator's own shift, another login's at a point of its
// scope; started, not completed and within its day on the context's clock.
// Else none. The rental and repair roads and
// the shop's sale keep an open shift only when this accepts it.
std::optional<EmployeeShiftRecord> findUsableShiftAtPoint(const RentalResponsibleContext& context,
                                                          const std::optional<EmployeeShiftRecord>& shift,
                                                          const RentalPoint& point);
QCoro::Task<RentalResponsibleResolution> resolveRentalResponsible(const RentalResponsibleContext* context,
                                                                  std::string purpose, std::optional<RentalPoint> point,
                                                                  std::optional<EmployeeRecord> chosen);

}  // namespace nurv
