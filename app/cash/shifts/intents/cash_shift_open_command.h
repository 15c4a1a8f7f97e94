#pragma once
// The command that opens a cash shift: its checks (server ids, the drawer
// basis, no shift open yet, an explicit reconciliation decision, the
// counted amount of a drawer never initialised), its payload and label,
// and for an opening that matches the count the local projection: the open
// cash shift row and an optimistic drawer with that shift open.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/intents/stage_cash_command.h"
#include "core/base/instant.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/store/business_operation_store.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kShiftAlreadyOpenInSnapshotMessage =
    "По авторитетному снимку на точке уже открыта смена. Обновите данные и закройте её перед новой сменой.";
inline constexpr const char* kInitialDrawerAmountMissingMessage =
    "Для первой инициализации укажите фактический остаток наличных.";

struct CashShiftOpenInput {
    // "matches" or "discrepancy".
    std::string decision;
    // The drawer the user confirmed.
    CashDrawerSnapshot drawer;
    EmployeeRecord employee;
    // Only for a drawer that was never initialised.
    std::optional<Money> countedAmount;
    Instant at;
    std::string operationId;
    RentalPoint point;
    std::string shiftId;
    // The signed-in user's display name; empty when none.
    std::string actorName;
};

// What the projection of a matching opening writes.
struct OpenedShiftProjection {
    std::string shiftId;
    std::string pointId;
    std::string operationId;
    std::string openedByUserId;  // "current_user" when nobody is signed in
    Instant openedAt;
    Money openingAmount;
    EmployeeRecord employee;
    std::string employeeServerId;
    std::string actorName;
    CashDrawerSnapshot drawer;
};

StagedCashCommand buildCashShiftOpenCommand(BusinessOperationStore& store, const CashShiftOpenInput& input);

// Inside the staging transaction: the open cash_shifts row and the
// optimistic drawer of the point with the shift open at revision 1.
void projectOpenedShift(EntityCacheStore& cache, SqliteDatabase& db, const OpenedShiftProjection& shift,
                        const std::string& now);

}  // namespace nurv
