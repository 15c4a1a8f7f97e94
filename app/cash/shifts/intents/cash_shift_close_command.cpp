/*
 * Stages the close of a shift from a cash count, and reads the discrepancy an earlier close may
 * have left on it. buildCashShiftCloseCommand checks ids, drawer, count and decision, then builds
 * the payload. Only the "matches" decision gets a projection, projectClosedShift, which marks the
 * cached shift closed and takes it out of the drawer. With another decision no projection is set
 * here and the shift is not closed locally. pendingShiftDiscrepancy reads the same cached shift
 * and blocks a further close while a review is pending.
 */
#include "cash/shifts/intents/cash_shift_close_command.h"

#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/drawer/undelivered_cash_events.h"
#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <utility>

namespace nurv {

std::optional<PendingShiftDiscrepancy> pendingShiftDiscrepancy(EntityCacheStore& cache, const std::string& shiftId) {
    const Json stored = cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        return db.queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND entity_id = ? AND "
            "operation <> 'delete' LIMIT 1",
            {shiftId});
    });
    // No row, or one marked as deleted, means no known discrepancy, so the caller is not blocked.
    if (stored.is_null()) return std::nullopt;
    const Json row = decodeJsonObjectOrEmpty(jsonTextForm(stored));
    const Json discrepancy = row.value("close_discrepancy", Json());
    // Any other status, or none at all, counts as nothing pending.
    if (!discrepancy.is_object() || jsonTextForm(discrepancy.value("status", Json())) != "pending_review")
        return std::nullopt;
    // An amount that cannot be parsed becomes zero instead of dropping the result: the shift still
    // counts as waiting, though the text may then show 0.
    return PendingShiftDiscrepancy{parseExactMoney(discrepancy.value("expected_amount", Json())).value_or(Money()),
                                   parseExactMoney(discrepancy.value("counted_amount", Json())).value_or(Money())};
}

std::string pendingShiftDiscrepancyText(const PendingShiftDiscrepancy& discrepancy) {
    return "Расхождение при закрытии: ожидалось " + formatRublesExact(discrepancy.expectedAmount) + ", пересчитано " +
           formatRublesExact(discrepancy.countedAmount) + ".";
}

StagedCashCommand buildCashShiftCloseCommand(BusinessOperationStore& store, const CashShiftCloseInput& input) {
    const std::string pointId = requireServerUuidRu(input.point.external_id.value_or(""), "point id");
    const std::string operationId = requireServerUuidRu(input.operationId, "operation id");
    const std::string shiftId = requireServerUuidRu(input.shiftId, "shift id");
    // Stands ahead of the drawer and count checks, so a shift under review is refused whatever was
    // counted this time.
    if (pendingShiftDiscrepancy(store.entityCache(), shiftId)) throw StateError(kShiftDiscrepancyHoldsMessage);
    const std::string employeeId = requireServerUuidRu(input.employee.local_ref.value_or(""), "employee id");
    requireOpenShiftInDrawerChain(input.drawer, pointId, shiftId);
    const Money counted = requireNonNegativeCount(input.countedAmount);
    const std::string decision = requireExplicitDecision(input.decision);
    // Compares the stated decision with the numbers, so that the "matches" branch below can take
    // the drawer's amount for the counted one.
    requireDecisionMatchesCount(decision, counted, input.drawer.current_amount);

    Json payload = Json::object();
    payload["id"] = operationId;
    payload["operation_id"] = operationId;
    payload["kind"] = "cash_shift_close";
    payload["point_id"] = pointId;
    payload["shift_id"] = shiftId;
    payload["employee_id"] = employeeId;
    payload["occurred_at"] = input.at.toUtc().toIso8601();
    // Dereferenced without a test, so the drawer must carry the revision by now. Version and hash
    // below may be missing and are then sent as null.
    payload["expected_shift_revision"] = *input.drawer.open_shift_revision;
    payload["observed_drawer_version"] = input.drawer.drawer_version ? Json(*input.drawer.drawer_version) : Json();
    payload["observed_drawer_hash"] = input.drawer.drawer_hash ? Json(*input.drawer.drawer_hash) : Json();
    // Both amounts are sent. With 10000 expected and 9800 counted, the payload holds both figures
    // and not just the gap of 200.
    payload["observed_expected_amount"] = moneyJsonNumber(input.drawer.current_amount);
    payload["observed_actual_amount"] = moneyJsonNumber(counted);
    payload["employee_decision"] = decision;

    CashCommandStaging staging;
    staging.payload = std::move(payload);
    staging.kind = "cash_shift_close";
    staging.operationId = operationId;
    staging.pointId = pointId;
    staging.shiftId = shiftId;
    staging.summary = decision == "matches"
                          ? "Закрытие смены · " + input.point.name + " · " + formatRublesExact(counted)
                          : "Расхождение при закрытии · " + input.point.name;
    staging.drawer = input.drawer;
    // A discrepancy leaves the projection empty: closing the shift locally would hide that its
    // cash is still in question.
    if (decision == "matches") {
        EntityCacheStore* cache = &store.entityCache();
        // Copied so that the projection does not depend on the lifetime of `input`.
        const CashDrawerSnapshot drawer = input.drawer;
        const Instant at = input.at;
        staging.projection = [cache, shiftId, at, drawer, operationId](SqliteDatabase& db, const std::string& now) {
            projectClosedShift(*cache, db, shiftId, at, drawer, operationId, now);
        };
    }
    return stageCashCommand(store, std::move(staging));
}

void projectClosedShift(EntityCacheStore& cache, SqliteDatabase& db, const std::string& shiftId, Instant closedAt,
                        const CashDrawerSnapshot& drawer, const std::string& operationId, const std::string& now) {
    const std::vector<Json> rows = db.query(
        "SELECT revision, payload_json FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND entity_id = ? AND "
        "operation <> 'delete' LIMIT 1",
        {shiftId});
    // This and the revision test throw before the first write, so a refusal here leaves both shift
    // and drawer as they were.
    if (rows.empty()) throw StateError(kShiftMissingLocallyMessage);
    Json row = decodeJsonObjectOrEmpty(jsonTextForm(rows.front().value("payload_json", Json())));
    const std::int64_t stored = toIntLenient(rows.front().value("revision", Json()));
    // The column and the payload may disagree, and the higher one counts. With 4 in the column and
    // 5 in the payload the drawer must show 5, and the closed row is written with 6.
    const std::int64_t revision = std::max(stored, toIntLenient(row.value("revision", Json())));
    if (!drawer.open_shift_revision || revision != *drawer.open_shift_revision)
        throw StateError(kShiftRevisionMovedMessage);
    row["id"] = shiftId;
    row["closed_by_user_id"] = "current_user";
    row["closed_at"] = closedAt.toUtc().toIso8601();
    // The count is not passed in. The drawer's amount serves as both closing and expected cash,
    // which fits because the builder projects only a "matches" close.
    row["closing_cash_amount"] = moneyJsonNumber(drawer.current_amount);
    row["status"] = "closed";
    row["updated_at"] = now;
    row["revision"] = revision + 1;
    row["cash_expected"] = moneyJsonNumber(drawer.current_amount);
    cache.upsertEntityCacheRow(db, now, shiftId, "cash_shifts", row, revision + 1);

    CashDrawerSnapshot closed = drawer;
    // Shift id and revision are cleared together, so the saved drawer names no open shift; its
    // cash amount is carried over unchanged.
    closed.open_shift_id.reset();
    closed.open_shift_revision.reset();
    closed.optimistic_operation_id.reset();
    // The drawer counted anew: what is confirmed from now on is not in it.
    saveAuthoritativeDrawerSnapshot(db, closed, operationId, lastConfirmedCashSequence(db));
}

}  // namespace nurv
