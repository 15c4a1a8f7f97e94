#pragma once
// The command that closes a cash shift with the counted cash: its checks
// (server ids, the shift open in the drawer's chain, a count of at least 0,
// an explicit decision that agrees with the count), its payload and label,
// and for a matching count the local projection: the closed cash_shifts row
// and an optimistic drawer with no shift open. A discrepancy changes no row;
// once the server has recorded it on the shift, it holds the shift until a
// super administrator settles it with a drawer adjustment.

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

inline constexpr const char* kShiftMissingLocallyMessage =
    "Смена не найдена локально. Обновите данные перед закрытием.";
inline constexpr const char* kShiftRevisionMovedMessage = "Ревизия смены изменилась. Обновите данные перед закрытием.";

inline constexpr const char* kShiftDiscrepancyHoldsMessage =
    "Смена не закрыта: в кассе зафиксировано расхождение. Закрыть смену можно после того, как кассу проверит "
    "суперадмин.";

// The queued close of a desk that could not ask the server about a hold.
inline constexpr const char* kShiftCloseWaitsForTheCheckMessage =
    "Нет связи с сервером: закрытие смены сохранено и ждёт проверки. Если в кассе этой смены уже зафиксировано "
    "расхождение, сервер смену не закроет до проверки суперадмином.";

// A close count that differed from the drawer, recorded on the shift and not
// yet settled.
struct PendingShiftDiscrepancy {
    Money expectedAmount;
    Money countedAmount;
};

// The pending discrepancy of the shift's stored row (`close_discrepancy`
// with status "pending_review"), none without one.
std::optional<PendingShiftDiscrepancy> pendingShiftDiscrepancy(EntityCacheStore& cache, const std::string& shiftId);
// "Расхождение при закрытии: ожидалось … ₽, пересчитано … ₽."
std::string pendingShiftDiscrepancyText(const PendingShiftDiscrepancy& discrepancy);

struct CashShiftCloseInput {
    // "matches" or "discrepancy".
    std::string decision;
    // The drawer re-read just before the command.
    CashDrawerSnapshot drawer;
    EmployeeRecord employee;
    Instant at;
    std::string operationId;
    Money countedAmount;
    RentalPoint point;
    // The shift's server id (`local_shift_id`).
    std::string shiftId;
};

// Refuses a shift held by a pending discrepancy with
// kShiftDiscrepancyHoldsMessage.
StagedCashCommand buildCashShiftCloseCommand(BusinessOperationStore& store, const CashShiftCloseInput& input);

// Inside the staging transaction: the shift row closed at revision + 1 and
// the point's optimistic drawer without an open shift.
void projectClosedShift(EntityCacheStore& cache, SqliteDatabase& db, const std::string& shiftId, Instant closedAt,
                        const CashDrawerSnapshot& drawer, const std::string& operationId, const std::string& now);

}  // namespace nurv
