/*
 * Turns the difference between counted and recorded cash into one staged command.
 * buildCashDrawerAdjustmentCommand runs its checks first, then fills two JSON objects from the
 * same values: the payload and a local cash_operations row. The projection handed to
 * stageCashCommand writes that row and the adjusted drawer. The payload names a shift only when
 * adjustmentShiftOfSnapshot ties it to the snapshot's open shift, and the projection checks that
 * shift again in the cache. A zero difference is accepted only to settle a pending discrepancy,
 * and then neither row nor drawer is written.
 */
#include "cash/shifts/intents/cash_drawer_adjustment_command.h"

#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/cash_shift_close_command.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "core/words/word_key.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nurv {

namespace {

// Inside the staging transaction: the chosen shift is this point's live
// financial shift.
void requireAdjustmentShiftRow(SqliteDatabase& db, const std::string& shiftId, const std::string& pointId) {
    // A row marked as deleted counts as absent, so a shift removed locally since the form was
    // filled stops the command.
    const std::vector<Json> rows = db.query(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND entity_id = ? AND "
        "operation <> 'delete' LIMIT 1",
        {shiftId});
    if (rows.empty()) throw StateError("Выбранная смена не найдена локально.");
    const Json row = decodeJsonObjectOrEmpty(jsonTextForm(rows.front().value("payload_json", Json())));
    // Both conditions have to hold: a row from the work schedule is refused even at the right
    // point, and a row without a point_id fails the comparison.
    if (normalizedKey(jsonTextForm(row.value("point_id", Json()))) != pointId ||
        normalizedKey(jsonTextForm(row.value("schedule_source", Json()))) == "work_schedule") {
        throw StateError("Выбрана не финансовая смена этой точки.");
    }
}

}  // namespace

Money requireFiniteAdjustment(double roubles) {
    // NaN and the infinities have no value in kopecks, so they are stopped before the conversion.
    if (!std::isfinite(roubles)) throw StateError("корректировка должен быть числом.");
    return Money::fromRoubles(roubles);
}

bool employeeAssignedToPoint(const EmployeeRecord& employee, const RentalPoint& point) {
    const std::string serverId = normalizedKey(point.external_id.value_or(std::string()));
    // Once either list has an entry, the lists decide alone. An employee whose lists name only
    // other points is not assigned here, even if point_id or point_name would match.
    if (!employee.point_ids.empty() || !employee.point_external_ids.empty()) {
        if (std::find(employee.point_ids.begin(), employee.point_ids.end(), point.id) != employee.point_ids.end())
            return true;
        // Without this, a blank entry in the list would equal a point that has no server id.
        if (serverId.empty()) return false;
        return std::any_of(employee.point_external_ids.begin(), employee.point_external_ids.end(),
                           [&](const std::string& id) { return normalizedKey(id) == serverId; });
    }
    if (employee.point_id && *employee.point_id == point.id) return true;
    const std::string name = normaliseWordKey(employee.point_name);
    // Two empty names are not a match; otherwise an employee without a point would belong to a
    // point without a name.
    return !name.empty() && name == normaliseWordKey(point.name);
}

// A failed test gives none instead of an error: the adjustment then goes ahead without naming a
// shift in its payload.
std::optional<EmployeeShiftRecord> adjustmentShiftOfSnapshot(const LoginRecord* login,
                                                             const CashDrawerSnapshot& snapshot, Instant at,
                                                             const RentalPoint& point,
                                                             const std::optional<EmployeeShiftRecord>& shift,
                                                             const Clock& clock) {
    if (!shift || !isSuperAdminLogin(login)) return std::nullopt;
    const std::string name = normaliseWordKey(shift->point_name);
    if (name.empty() || name != normaliseWordKey(point.name)) return std::nullopt;
    const std::string shiftId = normalizedKey(shift->local_shift_id.value_or(std::string()));
    // The revision is required because the builder dereferences it whenever a shift is returned.
    // The empty-id test keeps a shift without an id from matching a drawer without an open shift.
    if (shiftId.empty() || shiftId != normalizedKey(snapshot.open_shift_id.value_or(std::string())) ||
        !snapshot.open_shift_revision) {
        return std::nullopt;
    }
    // Active, not a schedule record, the login's own employee, within the
    // shift's times and before 23:59 of its day.
    return resolveShiftForActorCommand(login, at, point, shift, clock);
}

bool settlesDiscrepancyAsItStands(BusinessOperationStore& store, const CashDrawerSnapshot& snapshot) {
    // With no open shift the answer is false and the cache is not read.
    const std::string shiftId = normalizedKey(snapshot.open_shift_id.value_or(std::string()));
    return !shiftId.empty() && pendingShiftDiscrepancy(store.entityCache(), shiftId).has_value();
}

CashCommandRequest newDrawerAdjustmentRequest(const std::optional<std::string>& shiftId, Instant now) {
    return newCashCommandRequest(newBusinessOperationUuid(), "cash_drawer_adjustment", now, shiftId.value_or(""));
}

std::string drawerAdjustmentLabel(const std::string& mode, const std::string& pointName, Money difference) {
    // The word for shortage already carries the sign, so a difference of -500 roubles goes to the
    // formatter as 500 for a debt and as -500 for an alignment.
    if (mode == kAdjustmentModeEmployeeDebt)
        return "Недостача сотрудника · " + pointName + " · " +
               formatRublesExact(difference.isNegative() ? -difference : difference);
    return "Корректировка кассы · " + pointName + " · " + formatRublesExact(difference);
}

StagedCashCommand buildCashDrawerAdjustmentCommand(BusinessOperationStore& store,
                                                   const CashDrawerAdjustmentInput& input) {
    if (!isSuperAdminLogin(input.login)) throw StateError("Корректировать кассу может только суперадмин.");
    const std::string pointId = requireServerUuidRu(input.point.external_id.value_or(""), "point id");
    const std::string operationId = requireServerUuidRu(input.operationId, "operation id");
    const CashDrawerSnapshot& snapshot = input.snapshot;
    requireFreshCashDrawerSnapshot(snapshot, pointId);
    if (!snapshot.initialized) throw StateError(kDrawerNotInitializedMessage);
    const Money difference = input.difference;
    const std::string reason = trimText(input.reason);
    // Measured after trimming and in UTF-16 units: "  ab " has length 2 and is refused, while a
    // character outside the basic plane counts as two.
    const std::size_t reasonLength = utf16Length(reason);
    if (reasonLength < 3 || reasonLength > 500) throw StateError(kAdjustmentReasonLengthMessage);
    const std::string mode = normalizedKey(input.mode);
    if (mode != kAdjustmentModeAlign && mode != kAdjustmentModeEmployeeDebt)
        throw StateError("Неизвестный режим корректировки кассы.");
    // No change only settles the discrepancy the point's shift waits with.
    const bool asItStands = difference.isZero();
    // A zero passes only as an alignment while the open shift has a pending discrepancy. A zero
    // debt is stopped here, before the shortage test below.
    if (asItStands && !(mode == kAdjustmentModeAlign && settlesDiscrepancyAsItStands(store, snapshot)))
        throw StateError("Некорректная сумма корректировки кассы.");
    // A responsible employee without a local_ref leaves this empty, which matters only for a debt.
    // A filled but malformed id is refused in either mode.
    std::optional<std::string> responsibleId;
    if (input.responsible) {
        const std::string id = normalizedKey(input.responsible->local_ref.value_or(std::string()));
        if (!id.empty()) responsibleId = requireServerUuidRu(id, "responsible employee id");
    }
    // From here on use `shift`, not input.shift: the input may hold a shift that is not the
    // drawer's open one, and its id must not reach the payload.
    const std::optional<EmployeeShiftRecord> shift =
        adjustmentShiftOfSnapshot(input.login, snapshot, input.at, input.point, input.shift, *input.clock);
    std::optional<std::string> shiftId;
    if (shift) shiftId = requireServerUuidRu(shift->local_shift_id.value_or(""), "shift id");
    if (mode == kAdjustmentModeEmployeeDebt) {
        if (!difference.isNegative()) throw StateError("Долг сотрудника допустим только при недостаче.");
        // This test has to precede the next one: responsibleId is set only when input.responsible
        // is present, which makes the dereference below valid.
        if (!responsibleId) throw StateError("Для долга выберите ответственного сотрудника с UUID нового API.");
        if (!employeeAssignedToPoint(*input.responsible, input.point))
            throw StateError("Ответственный сотрудник должен работать на выбранной точке.");
    }

    const std::string occurredAt = input.at.toUtc().toIso8601();
    Json payload = Json::object();
    payload["id"] = operationId;
    payload["operation_id"] = operationId;
    payload["kind"] = "cash_drawer_adjustment";
    payload["point_id"] = pointId;
    payload["occurred_at"] = occurredAt;
    // Version and hash are dereferenced without a test, so the snapshot must hold both by this
    // point.
    payload["observed_drawer_version"] = *snapshot.drawer_version;
    payload["observed_drawer_hash"] = *snapshot.drawer_hash;
    payload["observed_expected_amount"] = moneyJsonNumber(snapshot.current_amount);
    payload["difference"] = moneyJsonNumber(difference);
    payload["reason"] = reason;
    payload["mode"] = mode;
    if (mode == kAdjustmentModeEmployeeDebt) payload["responsible_employee_id"] = *responsibleId;
    // Id and revision go together. adjustmentShiftOfSnapshot returns none when the snapshot has no
    // revision, so the dereference has a value.
    if (shiftId) {
        payload["shift_id"] = *shiftId;
        payload["expected_shift_revision"] = *snapshot.open_shift_revision;
    }

    const bool debt = mode == kAdjustmentModeEmployeeDebt;
    // For example, with 10000 in the drawer and 9500 counted, the difference is -500 and this is
    // 9500; the row then becomes an expense of 500.
    const Money finalAmount = snapshot.current_amount + difference;
    Json row = Json::object();
    // Derived from the operation id, so building the same operation again addresses the same row
    // instead of adding a second one.
    const std::string rowId = nameBasedCashUuid(operationId, "cash_drawer_adjustment");
    row["id"] = rowId;
    // The till moved while the point's shift was open: the row belongs to
    // that shift (its own when the payload names it), so that the shift's
    // rows add up to what its till holds at the close.
    const std::string openShiftId = normalizedKey(snapshot.open_shift_id.value_or(std::string()));
    row["shift_id"] = shiftId ? Json(*shiftId) : openShiftId.empty() ? Json() : Json(openShiftId);
    row["point_id"] = pointId;
    row["employee_id"] = debt ? Json(*responsibleId) : Json();
    row["employee_name"] = debt ? trimText(input.responsible->name) : std::string();
    // The direction is kept in the type and the amount below is unsigned. A zero would read as an
    // expense, but the projection returns before writing such a row.
    row["type"] = difference.isPositive() ? "income" : "expense";
    row["category"] = debt ? "Долг сотрудника по кассе" : "Корректировка наличной кассы";
    row["amount"] = moneyJsonNumber(difference.isNegative() ? -difference : difference);
    row["date"] = formatDateYmd(input.at.toLocal());
    row["occurred_at"] = occurredAt;
    row["payment_method"] = "cash";
    row["payment_type_display"] = "Наличные";
    row["comment"] = reason;
    row["entity_type"] = debt ? "cash_employee_debt" : "cash_adjustment";
    row["entity_id"] = operationId;
    row["original_amount"] = moneyJsonNumber(snapshot.current_amount);
    row["final_amount"] = moneyJsonNumber(finalAmount);

    CashCommandStaging staging;
    staging.payload = std::move(payload);
    staging.kind = "cash_drawer_adjustment";
    staging.operationId = operationId;
    staging.pointId = pointId;
    staging.shiftId = shiftId;
    staging.summary = asItStands ? "Расхождение принято как есть · " + input.point.name
                                 : drawerAdjustmentLabel(mode, input.point.name, difference);
    staging.drawer = snapshot;
    // The projection keeps this raw pointer, so the cache must outlive it; everything else it uses
    // is captured by value.
    EntityCacheStore* cache = &store.entityCache();
    CashDrawerSnapshot adjusted = snapshot;
    // Only the amount changes. Version, hash and open shift stay as observed, since the server has
    // not answered yet.
    adjusted.current_amount = finalAmount;
    staging.projection = [cache, row, rowId, shiftId, pointId, adjusted, operationId, asItStands](
                             SqliteDatabase& db, const std::string& now) {
        // Runs before the early return, so even a discrepancy accepted as it stands needs its
        // named shift in the cache.
        if (shiftId) requireAdjustmentShiftRow(db, *shiftId, pointId);
        if (asItStands) return;  // no cash moved: no row, the drawer as it is
        Json written = row;
        written["created_at"] = now;
        written["updated_at"] = now;
        written["revision"] = 1;
        // The row and the drawer are written through the same database handle. Keep them together:
        // the amount saved below already includes this row's difference.
        cache->upsertEntityCacheRow(db, now, rowId, "cash_operations", written, 1);
        saveAuthoritativeDrawerSnapshot(db, adjusted, operationId);
    };
    return stageCashCommand(store, std::move(staging));
}

}  // namespace nurv
