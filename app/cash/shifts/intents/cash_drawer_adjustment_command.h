#pragma once
// The drawer adjustment of a point: the counted cash differs from the
// server's drawer, and the super administrator records the difference as an
// alignment or, for a shortage, as a debt of a responsible employee. The
// command carries the observed drawer version, hash and amount so that the
// server refuses it when the drawer changed meanwhile; its projection is a
// cash operation of the difference and an optimistic drawer at the counted
// amount.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/checks/cash_command_request.h"
#include "cash/shifts/intents/stage_cash_command.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kAdjustmentModeAlign = "align";
inline constexpr const char* kAdjustmentModeEmployeeDebt = "employee_debt";

inline constexpr const char* kAdjustmentReasonLengthMessage = "Укажите причину корректировки от 3 до 500 символов.";
inline constexpr const char* kDrawerNotInitializedMessage = "Касса ещё не инициализирована открытием смены.";

// A difference in roubles as Money, rounded to kopecks; "корректировка
// должен быть числом." when not finite.
Money requireFiniteAdjustment(double roubles);

// By the employee's point lists when it has any (the point's id or server
// id in them), else by its point id or its point name as a word key.
bool employeeAssignedToPoint(const EmployeeRecord& employee, const RentalPoint& point);

// The super administrator's own usable shift at the point that is the
// snapshot's open shift (at a known revision), used at `at`; else none.
std::optional<EmployeeShiftRecord> adjustmentShiftOfSnapshot(const LoginRecord* login,
                                                             const CashDrawerSnapshot& snapshot, Instant at,
                                                             const RentalPoint& point,
                                                             const std::optional<EmployeeShiftRecord>& shift,
                                                             const Clock& clock = Clock::system());

// A new random operation id, now, with the shift's server id (or none).
// Whether an alignment with no change settles the discrepancy the
// snapshot's open shift waits with (read from the cached shift).
bool settlesDiscrepancyAsItStands(BusinessOperationStore& store, const CashDrawerSnapshot& snapshot);

CashCommandRequest newDrawerAdjustmentRequest(const std::optional<std::string>& shiftId, Instant now);

struct CashDrawerAdjustmentInput {
    const LoginRecord* login = nullptr;
    // The drawer the user saw.
    CashDrawerSnapshot snapshot;
    std::string mode;
    Instant at;
    std::string operationId;
    // Counted − current.
    Money difference;
    RentalPoint point;
    std::string reason;
    std::optional<EmployeeRecord> responsible;
    std::optional<EmployeeShiftRecord> shift;
    const Clock* clock = &Clock::system();
};

// The checks, the payload and label, then the staging with the projection.
StagedCashCommand buildCashDrawerAdjustmentCommand(BusinessOperationStore& store,
                                                   const CashDrawerAdjustmentInput& input);

// The intent's label: "Корректировка кассы · <point> · <±difference> ₽" or
// "Недостача сотрудника · <point> · <|difference|> ₽".
std::string drawerAdjustmentLabel(const std::string& mode, const std::string& pointName, Money difference);

}  // namespace nurv
