/*
 * Turns a confirmed drawer and a decision into a staged command that opens a shift.
 * buildCashShiftOpenCommand checks the input, fills the payload with the drawer as it was
 * observed, and hands everything to stageCashCommand. Only a "matches" decision attaches a
 * projection, a callback that runs projectOpenedShift on the database it is given; a discrepancy
 * is staged without one, so no open shift is projected locally.
 */
#include "cash/shifts/intents/cash_shift_open_command.h"

#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/drawer/undelivered_cash_events.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"

#include <utility>

namespace nurv {

StagedCashCommand buildCashShiftOpenCommand(BusinessOperationStore& store, const CashShiftOpenInput& input) {
    const std::string pointId = requireServerUuidRu(input.point.external_id.value_or(""), "point id");
    const std::string operationId = requireServerUuidRu(input.operationId, "operation id");
    const std::string shiftId = requireServerUuidRu(input.shiftId, "shift id");
    const std::string employeeId = requireServerUuidRu(input.employee.local_ref.value_or(""), "employee id");
    requireServerDrawerBasis(input.drawer, pointId);
    // A missing or blank open_shift_id both mean that no shift is open.
    if (!trimText(input.drawer.open_shift_id.value_or("")).empty()) {
        throw StateError(kShiftAlreadyOpenInSnapshotMessage);
    }
    const std::string decision = requireExplicitDecision(input.decision);

    Json payload = Json::object();
    payload["id"] = operationId;
    payload["operation_id"] = operationId;
    payload["kind"] = "cash_shift_open";
    payload["point_id"] = pointId;
    payload["shift_id"] = shiftId;
    payload["employee_id"] = employeeId;
    payload["occurred_at"] = input.at.toUtc().toIso8601();
    // A missing version or hash is written as an explicit null, so the key is present either way.
    // projectOfflineCashChain reads these observed values back to find the server basis of later
    // commands.
    payload["observed_drawer_version"] = input.drawer.drawer_version ? Json(*input.drawer.drawer_version) : Json();
    payload["observed_drawer_hash"] = input.drawer.drawer_hash ? Json(*input.drawer.drawer_hash) : Json();
    payload["observed_expected_amount"] = moneyJsonNumber(input.drawer.current_amount);
    payload["employee_decision"] = decision;
    Money opening = input.drawer.current_amount;
    // An initialised drawer opens with its current amount, and countedAmount is ignored. For one
    // never initialised the count is required and 0 is accepted: with a current amount of 0 and a
    // count of 5000, the payload keeps 0 as expected, carries 5000 as actual, and the shift opens
    // with 5000.
    if (!input.drawer.initialized) {
        if (!input.countedAmount || input.countedAmount->isNegative()) {
            throw StateError(kInitialDrawerAmountMissingMessage);
        }
        opening = *input.countedAmount;
        payload["observed_actual_amount"] = moneyJsonNumber(opening);
    }
    const std::string pointName = input.point.name;

    CashCommandStaging staging;
    staging.payload = std::move(payload);
    staging.kind = "cash_shift_open";
    staging.operationId = operationId;
    staging.pointId = pointId;
    staging.shiftId = shiftId;
    staging.summary = decision == "matches" ? "Открытие смены · " + pointName + " · " + formatRublesExact(opening)
                                            : "Расхождение при открытии · " + pointName;
    staging.drawer = input.drawer;
    if (decision == "matches") {
        OpenedShiftProjection shift;
        shift.shiftId = shiftId;
        shift.pointId = pointId;
        shift.operationId = operationId;
        const std::string actor = trimText(store.currentActorId());
        shift.openedByUserId = actor.empty() ? "current_user" : actor;
        shift.openedAt = input.at;
        shift.openingAmount = opening;
        shift.employee = input.employee;
        shift.employeeServerId = employeeId;
        shift.actorName = trimText(input.actorName);
        shift.drawer = input.drawer;
        // The callback outlives this block, so it holds its own copy of the shift data and a plain
        // pointer to the cache, which must still exist when the projection runs.
        EntityCacheStore* cache = &store.entityCache();
        staging.projection = [cache, shift](SqliteDatabase& db, const std::string& now) {
            projectOpenedShift(*cache, db, shift, now);
        };
    }
    return stageCashCommand(store, std::move(staging));
}

// Writes through the caller's db handle, so the shift row and the drawer stand or fall with that
// transaction.
void projectOpenedShift(EntityCacheStore& cache, SqliteDatabase& db, const OpenedShiftProjection& shift,
                        const std::string& now) {
    Json row = Json::object();
    row["id"] = shift.shiftId;
    row["point_id"] = shift.pointId;
    row["opened_by_user_id"] = shift.openedByUserId;
    row["closed_by_user_id"] = nullptr;
    row["opened_at"] = shift.openedAt.toUtc().toIso8601();
    row["closed_at"] = nullptr;
    row["opening_cash_amount"] = moneyJsonNumber(shift.openingAmount);
    row["closing_cash_amount"] = nullptr;
    row["status"] = "open";
    // The row's timestamps take the staging time, while opened_at keeps the instant given with the
    // command; the two can differ.
    row["created_at"] = now;
    row["updated_at"] = now;
    row["revision"] = 1;
    // employee_id holds the server id here, and the local id has its own key beside it.
    row["employee_id"] = shift.employeeServerId;
    row["employee_local_id"] = shift.employee.id;
    row["employee_name"] = shift.employee.name;
    row["salary_per_shift"] = moneyJsonReal(shift.employee.salary_per_shift);
    row["actor_name"] = shift.actorName;
    row["cash_expected"] = moneyJsonNumber(shift.openingAmount);
    cache.upsertEntityCacheRow(db, now, shift.shiftId, "cash_shifts", row, 1);

    CashDrawerSnapshot drawer = shift.drawer;
    // Reads the flag from shift.drawer because the copy's flag becomes true on the next line. An
    // initialised drawer keeps its earlier opening amount; a new one takes the counted cash, so a
    // count of 5000 sets both opening_amount and current_amount to 5000.
    drawer.opening_amount = shift.drawer.initialized ? shift.drawer.opening_amount : shift.openingAmount;
    drawer.initialized = true;
    drawer.current_amount = shift.openingAmount;
    drawer.open_shift_id = shift.shiftId;
    drawer.open_shift_revision = 1;
    // The copied snapshot may still name an earlier operation, such as the last predecessor set by
    // projectOfflineCashChain. It is cleared, and this command's id is passed to the save instead.
    drawer.optimistic_operation_id.reset();
    // The drawer counted anew: what is confirmed from now on is not in it.
    saveAuthoritativeDrawerSnapshot(db, drawer, shift.operationId, lastConfirmedCashSequence(db));
}

}  // namespace nurv
