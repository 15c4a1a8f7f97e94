// Cash at the stand-in: shifts opened, joined, left and closed against the
// point's drawer, drawer adjustments and the corrections of cash rows,
// payroll advances (their correction: standin_advance_correction.h), salary
// payouts and shop sales.

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "standin_advance_correction.h"
#include "standin_cash_drawer.h"
#include "standin_operation_support.h"
#include "standin_payroll.h"
#include "standin_restated_payments.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace nurv::standin {

namespace {

// A missing id, an unknown shift and a shift in another status all get the same refusal. The
// returned entity is a copy from before the caller's writes, so its revision is the one to check
// against the request.
StoredEntity requireOpenShift(const OperationRun& run) {
    const std::optional<StoredEntity> shift =
        liveEntity(run.state, "cash_shifts", operationText(run.payload, "shift_id"));
    if (!shift || toLowerText(operationText(shift->payload, "status")) != "open") {
        throw StandinRefusal("active_shift_required", "Смена не открыта на сервере: обновите данные кассы.");
    }
    return *shift;
}

// The drawer is read from the state at the time of the call, so a handler that resets the drawer
// has to do so before building its result.
Json shiftResult(const StoredEntity& shift, const StandinState& state) {
    return Json{{"shift_id", shift.id},
                {"shift_revision", shift.revision},
                {"status", shift.payload.value("status", Json())},
                {"drawer", cashDrawerAnswer(state, operationText(shift.payload, "point_id"))}};
}

std::string employeeNameOf(const StandinState& state, const std::string& employeeId) {
    const std::optional<StoredEntity> employee = liveEntity(state, "employees", employeeId);
    // An unknown employee gives an empty name, not a refusal.
    return employee ? operationText(employee->payload, "name") : std::string();
}

Json cashShiftOpen(OperationRun& run) {
    const std::string pointId = operationText(run.payload, "point_id");
    const std::string shiftId = operationText(run.payload, "shift_id");
    if (pointId.empty() || shiftId.empty()) {
        throw StandinRefusal("payload_validation_error", "В открытии смены нет точки или смены.");
    }
    if (const std::optional<StoredEntity> open = openShiftOf(run.state, pointId)) {
        // Opening the same shift again answers with it as it stands. Going on would reset the
        // drawer to the opening count and lose the cash taken since. A different open shift on the
        // point is a conflict.
        if (open->id == shiftId) return shiftResult(*open, run.state);
        throw StandinRefusal("cash_drawer_revision_conflict", "На точке уже открыта смена: обновите данные кассы.");
    }
    const CashDrawerReading drawer = readCashDrawer(run.state, pointId);
    // Without a count in the request, the drawer's own reading is taken. A differing count does
    // not stop an opening: with 1000 in the drawer and 900 counted, the shift gets
    // opening_cash_amount 900 and cash_expected 1000, and the drawer goes on from 900.
    const Money opening = operationMoney(run.payload, "observed_actual_amount", drawer.currentAmount);
    const std::string at = operationText(run.payload, "occurred_at");
    const std::string employeeId = operationText(run.payload, "employee_id");
    const StoredEntity shift = mergeEntity(run, "cash_shifts", shiftId,
                                           Json{{"point_id", pointId},
                                                {"status", "open"},
                                                {"opened_at", at},
                                                {"closed_at", nullptr},
                                                {"opened_by_user_id", run.actor.userId},
                                                {"closed_by_user_id", nullptr},
                                                {"employee_id", employeeId},
                                                {"employee_name", employeeNameOf(run.state, employeeId)},
                                                {"opening_cash_amount", moneyJsonReal(opening)},
                                                {"closing_cash_amount", nullptr},
                                                {"cash_expected", moneyJsonReal(drawer.currentAmount)},
                                                {"participants", Json::array({employeeId})},
                                                {"created_at", at}});
    // The old reading had to be taken before this, because the reset replaces the drawer's base.
    // The result below then shows the opening amount as the drawer's current one.
    resetCashDrawer(run.state, pointId, opening, at);
    return shiftResult(shift, run.state);
}

// A count that differed from the drawer and that no super administrator has
// settled yet.
bool hasPendingDiscrepancy(const StoredEntity& shift) {
    // A shift without a discrepancy, or with one that is not an object, has nothing pending.
    const Json discrepancy = operationMember(shift.payload, "close_discrepancy", Json::object());
    return discrepancy.is_object() && operationText(discrepancy, "status") == "pending_review";
}

Json cashShiftClose(OperationRun& run) {
    const StoredEntity shift = requireOpenShift(run);
    // The request must name the revision the shift has now, so a close prepared before someone
    // else changed the shift is refused before the count is compared.
    requireCurrentRevision(shift, run.payload, "expected_shift_revision", "cash_drawer_revision_conflict");
    // A recorded discrepancy holds the shift until it is settled.
    if (hasPendingDiscrepancy(shift)) {
        throw StandinRefusal("cash_shift_discrepancy_pending",
                             "Смена не закрыта: в кассе зафиксировано расхождение. Его сначала проверяет суперадмин.");
    }
    const std::string pointId = operationText(shift.payload, "point_id");
    const CashDrawerReading drawer = readCashDrawer(run.state, pointId);
    // A request without a count takes the reading itself, which makes the two equal and lets the
    // shift close.
    const Money counted = operationMoney(run.payload, "observed_actual_amount", drawer.currentAmount);
    const std::string at = operationText(run.payload, "occurred_at");
    // A count that differs from the drawer is recorded, whatever the desk
    // declared it as, and the shift stays open until a super administrator
    // has looked at the drawer. A count equal to the drawer is no
    // discrepancy, whatever the desk believed the drawer held.
    if (counted != drawer.currentAmount) {
        // The mismatch is answered as a result and not thrown as a refusal, because the record of
        // it has to stay in the state. With 1000 in the drawer and 950 counted, the shift keeps
        // its "open" status, expected_amount is 1000, counted_amount is 950, and the drawer is not
        // reset.
        return shiftResult(
            mergeEntity(run, "cash_shifts", shift.id,
                        Json{{"close_discrepancy", Json{{"status", "pending_review"},
                                                        {"expected_amount", moneyJsonReal(drawer.currentAmount)},
                                                        {"counted_amount", moneyJsonReal(counted)},
                                                        {"occurred_at", at},
                                                        {"operation_id", run.operationId}}}}),
            run.state);
    }
    const StoredEntity closed = mergeEntity(run, "cash_shifts", shift.id,
                                            Json{{"status", "closed"},
                                                 {"closed_at", at},
                                                 {"closed_by_user_id", run.actor.userId},
                                                 {"closing_cash_amount", moneyJsonReal(counted)},
                                                 {"cash_expected", moneyJsonReal(drawer.currentAmount)}});
    // Needed even though the count equals the reading: once the shift is closed, readCashDrawer
    // skips its rows. An opening of 1000 with 300 taken in the shift would read as 1000 again
    // after the merge above; the reset makes 1300 the new base.
    resetCashDrawer(run.state, pointId, counted, at);
    return shiftResult(closed, run.state);
}

Json cashShiftMembership(OperationRun& run, bool join) {
    const StoredEntity shift = requireOpenShift(run);
    const std::string employeeId = operationText(run.payload, "employee_id");
    // The list is rebuilt without the employee, who is then added again on a join. So joining
    // twice leaves one entry, moved to the end: "a" joining ["a", "b"] gives ["b", "a"]. Leaving a
    // shift one is not in keeps the same names, and entries that are not strings are dropped.
    Json participants = Json::array();
    for (const Json& id : operationMember(shift.payload, "participants", Json::array())) {
        if (id.is_string() && id.get<std::string>() != employeeId) participants.push_back(id);
    }
    if (join) participants.push_back(employeeId);
    return shiftResult(mergeEntity(run, "cash_shifts", shift.id, Json{{"participants", participants}}), run.state);
}

Json cashShiftJoin(OperationRun& run) { return cashShiftMembership(run, true); }
Json cashShiftLeave(OperationRun& run) { return cashShiftMembership(run, false); }

// The drawer brought to the counted amount by the super administrator: the
// difference is a cash row under the id and in the form the desk projects
// it, of the point's open shift when there is one (an administrative
// adjustment needs no shift of its own), and it settles a discrepancy that
// shift waits with.
Json cashDrawerAdjustment(OperationRun& run) {
    // An adjustment may come without a shift. When it names one, that shift must be open and at
    // the expected revision, and this is checked before the role.
    std::optional<StoredEntity> named;
    if (!operationText(run.payload, "shift_id").empty()) {
        named = requireOpenShift(run);
        requireCurrentRevision(*named, run.payload, "expected_shift_revision", "cash_drawer_revision_conflict");
    }
    requireRole(run, {"super_admin"}, "cash_drawer_adjustment_superadmin_required",
                "Корректировать наличность может только суперадмин.");
    const std::string pointId = operationText(run.payload, "point_id");
    if (pointId.empty()) throw StandinRefusal("payload_validation_error", "В корректировке нет точки.");
    // Read before the cash row is written, since original_amount and final_amount in the row are
    // both built on the amount from before the adjustment.
    const CashDrawerReading drawer = readCashDrawer(run.state, pointId);
    const Money difference = operationMoney(run.payload, "difference");
    const bool debt = operationText(run.payload, "mode") == "employee_debt";
    const std::string responsible = operationText(run.payload, "responsible_employee_id");
    const std::string at = operationText(run.payload, "occurred_at");
    const std::optional<StoredEntity> open = openShiftOf(run.state, pointId);
    // No change settles a recorded discrepancy as the drawer stands; with
    // nothing to settle it is no adjustment at all.
    const bool asItStands = difference.isZero();
    // A zero difference passes only as a plain adjustment of a point whose open shift has a
    // pending discrepancy. As an employee's debt it is refused, because a debt of nothing has no
    // amount to book.
    if (asItStands && (debt || !open || !hasPendingDiscrepancy(*open)))
        throw StandinRefusal("payload_validation_error", "Некорректная сумма корректировки кассы.");
    // The row's amount is unsigned and its type carries the direction. With 1000 in the drawer and
    // a difference of -50 it is an expense of 50, original_amount 1000 and final_amount 950. The
    // shift is the named one, else the point's open one, else null.
    Json line{{"id", derivedCashRowId(run, "cash_drawer_adjustment")},
              {"shift_id", named  ? Json(named->id)
                           : open ? Json(open->id)
                                  : Json(nullptr)},
              {"point_id", pointId},
              {"employee_id", debt && !responsible.empty() ? Json(responsible) : Json(nullptr)},
              {"employee_name", debt ? employeeNameOf(run.state, responsible) : std::string()},
              {"type", difference.isPositive() ? "income" : "expense"},
              {"category", debt ? "Долг сотрудника по кассе" : "Корректировка наличной кассы"},
              {"amount", moneyJsonReal(difference.isNegative() ? -difference : difference)},
              {"occurred_at", at},
              {"payment_method", "cash"},
              {"payment_type_display", "Наличные"},
              {"comment", operationMember(run.payload, "reason")},
              {"entity_type", debt ? "cash_employee_debt" : "cash_adjustment"},
              {"entity_id", run.operationId},
              {"original_amount", moneyJsonReal(drawer.currentAmount)},
              {"final_amount", moneyJsonReal(drawer.currentAmount + difference)}};
    // A zero difference writes no row; the discrepancy is then settled below with the drawer left
    // as it is.
    if (!asItStands) writeCashLines(run, Json::array({line}));
    if (open && hasPendingDiscrepancy(*open)) {
        // The old record is copied and extended, so the expected and counted amounts stay beside
        // the resolution. Settling does not close the shift: that takes another cash_shift_close,
        // which compares its count with the drawer anew.
        Json settled = operationMember(open->payload, "close_discrepancy", Json::object());
        settled["status"] = "resolved";
        settled["resolved_at"] = at;
        settled["resolved_by_operation_id"] = run.operationId;
        mergeEntity(run, "cash_shifts", open->id, Json{{"close_discrepancy", settled}});
    }
    // The drawer is read again here, after the row is written. cash_operation_id is null when no
    // row was needed, so the caller does not look for one that does not exist.
    return Json{{"operation_id", run.operationId},
                {"cash_operation_id", asItStands ? Json() : Json(operationText(line, "id"))},
                {"drawer", cashDrawerAnswer(run.state, pointId)}};
}

// A cash row changed or cancelled by an administrator, as the desk projects
// it: the row stays, a reversal takes back the value in force (the row's, or
// the last correction's replacement) and a change writes its replacement,
// each under the id the desk derived; the row keeps the list of its
// corrections, whose count is its revision.
Json cashOperationCorrection(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "cash_operation_correction_admin_required",
                "Исправлять кассовые операции может только администратор.");
    const StoredEntity row =
        requireLiveEntity(run.state, "cash_operations", operationText(run.payload, "cash_operation_id"),
                          "operational_record_not_found", "Кассовая операция не найдена.");
    // The check is made against the original row, which gets a new entry in its corrections each
    // time. Two corrections prepared from the same view therefore cannot both pass.
    requireCurrentRevision(row, run.payload, "expected_revision", "operational_record_revision_conflict");
    Json corrections = operationMember(row.payload, "corrections", Json::array());
    if (!corrections.is_array()) corrections = Json::array();
    // A cancellation ends the chain: there is no value in force left to reverse, so a further
    // correction is refused.
    if (!corrections.empty() && operationText(corrections.back(), "action") == "cancel")
        throw StandinRefusal("cash_operation_already_cancelled", "Кассовая операция уже отменена.");
    std::string correctionId = operationText(run.payload, "id");
    // The correction's id is the seed for the ids of its rows. When the request has none, the
    // operation's id takes its place.
    if (correctionId.empty()) correctionId = run.operationId;
    // deriveNameBasedUuid throws on an id it cannot use. Here that becomes a refusal with a code,
    // so bad input is answered like other invalid payloads.
    const auto derived = [](const std::string& id, const std::string& name) {
        try {
            return deriveNameBasedUuid(id, name);
        } catch (const std::exception&) {
            throw StandinRefusal("payload_validation_error", "Идентификатор исправления не UUID.");
        }
    };
    std::string inForceId = row.id;
    Json inForce = row.payload;
    if (!corrections.empty()) {
        // The replacement's id is not stored anywhere in the list; it is derived again from the
        // last correction's id. The name given here must therefore stay the same as the one used
        // below to write the replacement, or the next correction would not find it.
        inForceId = derived(operationText(corrections.back(), "id"), "cash-operation-correction:replacement");
        if (const std::optional<StoredEntity> replacement = liveEntity(run.state, "cash_operations", inForceId))
            inForce = replacement->payload;
    }
    // The direction comes from the original row and not from the value in force, so it stays the
    // same along a chain of corrections.
    const std::string direction = toLowerText(operationText(row.payload, "type"));
    const bool cancel = operationText(run.payload, "action") == "cancel";
    const std::string reason = operationText(run.payload, "audit_reason");
    const Money current = operationMoney(inForce, "amount");
    // A cancellation leaves nothing in force, so final_amount in its reversal is zero.
    const Money amount = cancel ? Money() : operationMoney(run.payload, "amount");
    // A copy of a row as a correction's row; a row of a shift no longer
    // open stays as its till counted it, so the correction's rows go to the
    // point's open shift, as the desk books them.
    const std::optional<StoredEntity> openShift = openShiftOf(run.state, operationText(row.payload, "point_id"));
    // Builds a row from a copy of another one, so fields not set here, such as the category and
    // the point, carry over from the source.
    const auto correctionRow = [&](Json source, const std::string& id, const std::string& type, Money value,
                                   const std::string& comment, const std::string& kind) {
        // These fields belong to the source row itself. Carried over, the list of corrections or
        // the old status would make the new row look corrected or cancelled in its own right.
        for (const char* key : {"corrections", "status", "operation_id", "created_at"}) source.erase(key);
        const std::string shiftId = operationText(source, "shift_id");
        const std::optional<StoredEntity> shift = liveEntity(run.state, "cash_shifts", shiftId);
        // A shift that is closed or not found is swapped for the point's open one, or for null
        // when there is none. CashRowsGuard refuses new rows in a closed shift. A source that had
        // no shift stays without one.
        if (!shiftId.empty() && !(shift && toLowerText(operationText(shift->payload, "status")) == "open"))
            source["shift_id"] = openShift ? Json(openShift->id) : Json(nullptr);
        source["id"] = id;
        source["type"] = type;
        source["amount"] = moneyJsonReal(value);
        source["comment"] = comment;
        source["entity_type"] = kind;
        // Each row of the chain points to the original row, not to the replacement it reverses, so
        // the rows of repeated corrections can be gathered by one id.
        source["entity_id"] = row.id;
        source["original_amount"] = moneyJsonReal(current);
        source["final_amount"] = moneyJsonReal(amount);
        return source;
    };
    Json lines = Json::array();
    // The copy is made from the value in force, so its payment method goes back the way it came.
    // An income of 500 corrected to 400 gets an expense of 500 here and an income of 400 below:
    // 500 - 500 + 400 leaves 400.
    lines.push_back(correctionRow(inForce, derived(correctionId, "cash-operation-correction:reverse:" + inForceId),
                                  direction == "income" ? "expense" : "income", current,
                                  "Отмена предыдущего значения: " + reason,
                                  "cash_correction_" + direction + "_reversal"));
    if (!cancel) {
        // Made from the original row and not from the last replacement, so the category and other
        // details come from the first record however many corrections there were. A cancellation
        // skips this and leaves the reversal alone.
        Json replacement = correctionRow(row.payload, derived(correctionId, "cash-operation-correction:replacement"),
                                         direction, amount, "Скорректированная операция: " + reason,
                                         "cash_correction_" + direction + "_replacement");
        // The new method in both its code and its display: the row's own
        // display would name the old one.
        const std::string method = toLowerText(operationText(run.payload, "payment_method"));
        replacement["payment_method"] = method;
        replacement["payment_type_display"] = method;
        lines.push_back(std::move(replacement));
    }
    writeCashLines(run, lines);
    corrections.push_back(operationFields(
        run.payload, {"id", "action", "amount", "payment_method", "audit_reason", "employee_id", "occurred_at"}));
    // Only the list is changed on the original row; its amount, type and status stay. That is also
    // why a row of a closed shift can be corrected: the list is not part of the key CashRowsGuard
    // compares.
    const StoredEntity written = mergeEntity(run, "cash_operations", row.id, Json{{"corrections", corrections}});
    return Json{{"cash_operation_id", row.id}, {"revision", written.revision}};
}

const char* const kAdvanceMethods[] = {"cash", "card", "transfer"};

bool isAdvanceMethod(const std::string& method) {
    // The match is exact, so the caller has to put the method in lower case first, as
    // payrollAdvance does.
    return std::find(std::begin(kAdvanceMethods), std::end(kAdvanceMethods), method) != std::end(kAdvanceMethods);
}

// An advance paid out of the point: the server's advance ledger row and the
// cash expense "Аванс" under the id the application derived for it.
Json payrollAdvance(OperationRun& run) {
    const std::string pointId = operationText(run.payload, "point_id");
    const std::string recipient = operationText(run.payload, "recipient_employee_id");
    const std::string method = toLowerText(operationText(run.payload, "payment_method"));
    const Money amount = operationMoney(run.payload, "amount");
    // A zero or negative amount is refused here, because the cash row below takes the amount as it
    // is and always books it as an expense.
    if (pointId.empty() || recipient.empty() || !amount.isPositive() || !isAdvanceMethod(method)) {
        throw StandinRefusal("payload_validation_error", "В авансе нет точки, сотрудника, суммы или способа.");
    }
    if (!liveEntity(run.state, "employees", recipient)) {
        throw StandinRefusal("employee_not_found", "Сотрудник аванса не найден на сервере.");
    }
    const std::string rowId = derivedCashRowId(run, "payroll_advance:cash_operation");
    // The ledger's transaction id, which a later correction of the advance
    // names.
    Json advance =
        operationFields(run.payload, {"recipient_employee_id", "actor_employee_id", "point_id", "occurred_at", "amount",
                                      "payment_method", "comment", "limit_override_reason"});
    // This id and the cash row's id come from the same operation under different names, so the two
    // records do not share one id.
    advance["financial_transaction_id"] = derivedCashRowId(run, "payroll_advance:financial_transaction");
    // The ledger row is stored under the operation's own id, and the cash row points back to it
    // through entity_id.
    mergeEntity(run, "payroll_advances", run.operationId, advance);
    const std::string comment = operationText(run.payload, "comment");
    // An advance by card or transfer gets a cash row too, but readCashDrawer passes over it, since
    // its method is not cash.
    Json line{{"id", rowId},
              {"type", "expense"},
              {"category", "Аванс"},
              {"amount", moneyJsonReal(amount)},
              {"payment_method", method},
              {"comment", comment.empty() ? Json("Аванс") : Json(comment)},
              {"employee_id", recipient},
              {"entity_type", "payroll_advance"},
              {"entity_id", run.operationId}};
    writeCashLines(run, Json::array({line}));
    return Json{{"operation_id", run.operationId}};
}

// A payout pays no more than the month's calculation still owes (a second
// payout of a month paid in full is refused); the same operation again is
// not counted against itself.
void requireSalaryOwed(const OperationRun& run, const std::string& employeeId, const Json& splits) {
    const std::optional<StoredEntity> employee = liveEntity(run.state, "employees", employeeId);
    if (!employee) throw StandinRefusal("employee_not_found", "Сотрудник выплаты не найден на сервере.");
    const std::string period = operationText(run.payload, "payroll_period");
    // The calculation is made from the state as it is now, so this check has to run before the
    // payout writes its ledger row.
    const Json calculation = standinPayrollCalculation(run.state, employee->payload, period, run.now);
    Money owed = operationMoney(calculation, "remaining_amount");
    // If this operation is already stored, the calculation has taken it off what remains, so its
    // amount is added back. For a month of 50000 with 30000 paid by this same operation, 20000
    // remains; adding 30000 gives 50000, and the repeat passes.
    if (const std::optional<StoredEntity> same = liveEntity(run.state, "salary_payouts", run.operationId))
        owed += operationMoney(same->payload, "requested_amount");
    Money requested;
    // The sum of the splits is used only when the request does not state requested_amount itself.
    for (const Json& split : splits) requested += operationMoney(split, "amount");
    if (!operationMember(run.payload, "requested_amount").is_null())
        requested = operationMoney(run.payload, "requested_amount");
    // Paying exactly what is owed is allowed. The refusal below shows at least zero, so an
    // overpaid month does not report a negative remainder.
    if (requested <= owed) return;
    throw StandinRefusal("salary_payout_exceeds_remaining",
                         "Зарплата за " + period + " уже выплачена: к выплате осталось " +
                             formatRublesExact(std::max(owed, Money())) + ". Обновите расчёт.");
}

// One month of an employee's salary paid: the server's payout ledger row and
// one cash expense per payment split, under the ids the application derived;
// the rows are filed as salary, not as an advance.
Json salaryPayout(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "salary_payout_admin_required",
                "Выплата зарплаты доступна только администратору.");
    const std::string employeeId = operationText(run.payload, "employee_id");
    const Json splits = operationMember(run.payload, "payment_splits", Json::array());
    // An empty list of splits is refused, since it would leave a payout in the ledger with no cash
    // row behind it.
    if (operationText(run.payload, "point_id").empty() || employeeId.empty() ||
        operationText(run.payload, "payroll_period").empty() || !splits.is_array() || splits.empty()) {
        throw StandinRefusal("payload_validation_error", "В выплате нет точки, сотрудника, месяца или сумм.");
    }
    // Comes before the ledger row is merged: checked later, the payout would be weighed against a
    // state that already holds it.
    requireSalaryOwed(run, employeeId, splits);
    const std::string singleRowId = derivedCashRowId(run, "salary_payout:cash_operation");
    mergeEntity(run, "salary_payouts", run.operationId,
                operationFields(run.payload,
                                {"employee_id", "point_id", "shift_id", "payroll_period", "expected_calculation_hash",
                                 "requested_amount", "payment_method", "payment_splits", "occurred_at"}));
    Json lines = Json::array();
    for (const Json& split : splits) {
        const std::string method = operationText(split, "payment_method");
        // A payout in one part uses the plain id. With several parts the method joins the name, so
        // a cash part and a card part get different ids.
        const std::string rowId =
            splits.size() == 1 ? singleRowId : derivedCashRowId(run, "salary_payout:cash_operation:" + method);
        lines.push_back(Json{{"id", rowId},
                             {"type", "expense"},
                             {"category", "Зарплата"},
                             {"amount", moneyJsonReal(operationMoney(split, "amount"))},
                             {"payment_method", method},
                             {"comment", "Зарплата"},
                             {"entity_type", "salary_payout"},
                             {"entity_id", run.operationId}});
    }
    writeCashLines(run, lines);
    return Json{{"operation_id", run.operationId}};
}

// A salary payout's methods corrected by the super administrator: the cash
// rows the desk read are still the payout's, and they are restated to the
// new split as the desk restates an order's payment (its rows of another
// shift stay, the payout's shift gets the difference); the payout keeps its
// new split and method.
Json salaryPayoutPaymentCorrection(OperationRun& run) {
    requireRole(run, {"super_admin"}, "salary_payout_correction_superadmin_required",
                "Изменить способ выдачи зарплаты может только суперадминистратор.");
    const std::string payoutId = operationText(run.payload, "salary_payout_id");
    const StoredEntity payout = requireLiveEntity(run.state, "salary_payouts", payoutId, "salary_payout_not_found",
                                                  "Выплата зарплаты не найдена на сервере.");
    const Json splits = operationMember(run.payload, "payment_splits", Json::array());
    if (!splits.is_array() || splits.empty())
        throw StandinRefusal("payload_validation_error", "В исправлении выплаты нет сумм.");
    // The desk sends the rows it based the new split on. If one of them is gone, belongs to
    // another payout or has a different amount or method, the request rests on outdated data and
    // is refused before anything is written.
    for (const Json& expected : operationMember(run.payload, "expected_cash_rows", Json::array())) {
        const std::optional<StoredEntity> row = liveEntity(run.state, "cash_operations", operationText(expected, "id"));
        if (!row || operationText(row->payload, "entity_id") != payoutId ||
            operationMoney(row->payload, "amount") != operationMoney(expected, "amount") ||
            toLowerText(operationText(row->payload, "payment_method")) !=
                toLowerText(operationText(expected, "payment_method"))) {
            throw StandinRefusal("salary_payout_cash_rows_changed",
                                 "Кассовые строки выплаты изменились. Обновите данные и повторите.");
        }
    }
    // The correction's shift is the point's open one (the desk names none):
    // the payout's rows of a closed shift stay as that till counted them.
    Json payload = run.payload;
    payload["shift_id"] = shiftOfOperation(run, operationText(payout.payload, "point_id"));
    // A second run on the same state under the same operation id, whose payload names the shift.
    // Writes that need the shift go through it, while the row ids are still derived from the
    // original run.
    OperationRun restating{run.state, payload, run.operationId, run.actor, run.now};
    const auto isPayoutRow = [](const Json& row) { return operationText(row, "entity_type") == "salary_payout"; };
    // When no row is kept the new rows restate the payout: they keep its day.
    Json paidAt = Json::object();
    // The day is copied from the first payout row found, and this has to happen before the
    // restatement, after which that row may no longer be there.
    for (const StoredEntity& row : childrenOf(run.state, "cash_operations", "entity_id", payoutId)) {
        if (!isPayoutRow(row.payload)) continue;
        paidAt = operationFields(row.payload, {"occurred_at", "created_at", "date"});
        break;
    }
    std::vector<RestatedSplitPart> split;
    std::set<std::string> methods;
    for (const Json& part : splits) {
        const std::string method = toLowerText(operationText(part, "payment_method"));
        methods.insert(method);
        // The parts go in as negative amounts because a payout is money leaving: 300 in cash and
        // 200 by card become -300 and -200.
        split.push_back({method, -operationMoney(part, "amount"),
                         derivedCashRowId(run, "salary_payout_payment_correction:cash_operation:" + method)});
    }
    Json lines = Json::array();
    const std::vector<RestatedPaymentLine> restated =
        restateRowsKeepingOtherShifts(restating, "entity_id", payoutId, isPayoutRow, split);
    bool kept = false;
    // Looked up again after the restatement: `kept` tells whether any payout row survived it. If
    // one did, the new lines are a difference beside it and do not take its day.
    for (const StoredEntity& row : childrenOf(run.state, "cash_operations", "entity_id", payoutId))
        kept = kept || isPayoutRow(row.payload);
    for (const RestatedPaymentLine& line : restated) {
        // The sign picks the type and the row stores the magnitude: -300 becomes an expense of
        // 300, and 100 an income of 100. A reversal gets an id of its own, so it does not collide
        // with the new row of the same method.
        lines.push_back(Json{
            {"id", line.reversal ? derivedCashRowId(run, "salary_payout_payment_correction:reversal:" + line.method)
                                 : line.cashRowId},
            {"type", line.amount.isNegative() ? "expense" : "income"},
            {"category", "Зарплата"},
            {"amount", moneyJsonReal(moneyMagnitude(line.amount))},
            {"payment_method", line.method},
            {"comment", operationMember(run.payload, "reason", "")},
            {"entity_type", "salary_payout"},
            {"entity_id", payoutId}});
        // update writes over fields of the same name, so the day of the old row wins over a time
        // already in the line.
        if (!kept) lines.back().update(paidAt);
    }
    writeCashLines(restating, lines);
    // The method is the name itself when the parts share one, and "mixed" when there are several.
    // The set was filled with lower-case names, so "Cash" and "cash" count as one.
    mergeEntity(run, "salary_payouts", payoutId,
                Json{{"payment_splits", splits},
                     {"payment_method", methods.size() == 1 ? Json(*methods.begin()) : Json("mixed")}});
    return Json{{"operation_id", run.operationId}};
}

// A shop sale: its goods leave the stock (the part's qty, or quantity where
// the stored part counts so), a sold used bike, the money lines as cash rows
// and a bonus payment off the client's club-card balance.
Json shopSale(OperationRun& run) {
    if (operationText(run.payload, "point_id").empty() || operationText(run.payload, "occurred_at").empty()) {
        throw StandinRefusal("payload_validation_error", "В продаже нет точки или времени.");
    }
    requireNamedShiftOpen(run);
    // The part is read from the state anew for each line, so two lines of the same part add up.
    // With 5 in stock, lines of 3 and 2 leave 0, while with lines of 3 and 3 the second one is
    // refused.
    for (const Json& line : operationMember(run.payload, "stock_lines", Json::array())) {
        const std::string partId = operationText(line, "part_id");
        const StoredEntity part = requireLiveEntity(run.state, "parts", partId, "operational_record_not_found",
                                                    "Товар не найден на сервере.");
        const double stock = partStock(part.payload);
        const double quantity = operationNumber(line, "quantity");
        // The small allowance absorbs rounding of fractional quantities: 0.1 + 0.2 is slightly
        // more than 0.3 as a double and would otherwise be refused against a stock of 0.3.
        if (stock + 0.0001 < quantity) throw StandinRefusal("insufficient_stock", "Недостаточно товара на остатке.");
        Json patch = partStockPatch(part.payload, stock - quantity);
        patch["stock_revision"] = static_cast<std::int64_t>(operationNumber(part.payload, "stock_revision")) + 1;
        mergeEntity(run, "parts", partId, patch);
    }
    const std::string bikeId = operationText(operationMember(run.payload, "inventory_sale", Json::object()), "bike_id");
    // A sale without a used bike has no bike id here and changes no bike's status.
    if (!bikeId.empty()) setBikeStatus(run, bikeId, "sold");
    writeCashLines(run, operationMember(run.payload, "cash_entries", Json::array()));
    const Money bonus = operationMoney(run.payload, "bonus_amount");
    if (bonus.isPositive()) {
        const std::string clientId = operationText(run.payload, "client_id");
        const StoredEntity client = requireLiveEntity(run.state, "clients", clientId, "operational_record_not_found",
                                                      "Клиент не найден на сервере.");
        const Money balance = operationMoney(client.payload, "bonus_balance");
        // Spending the whole balance is allowed. With 500 on the card, a bonus of 200 leaves 300
        // and one of 600 is refused.
        if (bonus > balance) throw StandinRefusal("insufficient_bonus", "Недостаточно бонусов у клиента.");
        mergeEntity(run, "clients", clientId, Json{{"bonus_balance", moneyJsonReal(balance - bonus)}});
    }
    return Json{{"operation_id", run.operationId}};
}

// The stock lines a sale holds now: the last correction's, else its own.
Json currentSaleLines(const StandinState& state, const StoredEntity& sale, int& corrections, bool& cancelled) {
    // Starts from the sale's own lines, which stand when no correction follows. The sale's row
    // itself is not rewritten by a correction, so what it holds now has to be worked out from the
    // corrections filed under it.
    Json lines = operationMember(sale.payload, "stock_lines", Json::array());
    std::vector<Json> applied;
    for (const StoredEntity& row : childrenOf(state, "business_operations", "sale_id", sale.id)) {
        if (operationText(row.payload, "kind") == "shop_sale_correction") applied.push_back(row.payload);
    }
    // The times are compared as text, which gives the order of time only when they share one
    // format. Corrections of the same moment keep the order childrenOf gave them.
    std::stable_sort(applied.begin(), applied.end(), [](const Json& a, const Json& b) {
        return operationText(a, "occurred_at") < operationText(b, "occurred_at");
    });
    corrections = static_cast<int>(applied.size());
    cancelled = !applied.empty() && operationText(applied.back(), "action") == "cancel";
    // The last correction's lines are the complete new contents and not a difference, so they
    // replace the earlier ones and nothing is added up.
    if (!applied.empty()) lines = operationMember(applied.back(), "target_stock_lines", Json::array());
    return lines;
}

// The sale's money by method, net of refunds: bonus rows apart.
std::vector<std::pair<std::string, Money>> saleCashNet(const StandinState& state, const std::string& saleId,
                                                       bool bonus) {
    std::vector<std::pair<std::string, Money>> net;
    for (const StoredEntity& row : childrenOf(state, "cash_operations", "entity_id", saleId)) {
        const std::string method = toLowerText(operationText(row.payload, "payment_method"));
        // One call gives either the bonus rows or the rest. This keeps bonuses out of the money
        // that a reallocation moves to another method.
        if ((method == "bonus") != bonus) continue;
        Money amount = operationMoney(row.payload, "amount");
        // An income of 1000 and a refund of 300, both in cash, give 700 for "cash". Rows of
        // earlier corrections carry the same sale id and are counted too.
        if (toLowerText(operationText(row.payload, "type")) == "expense") amount = -amount;
        auto found = std::find_if(net.begin(), net.end(), [&](const auto& entry) { return entry.first == method; });
        if (found == net.end()) {
            net.emplace_back(method, amount);
        } else {
            found->second += amount;
        }
    }
    return net;
}

// A shop sale changed or cancelled by an administrator, as the desk applies
// it: the goods moved between the stock and the sale, the difference
// refunded, topped up or reallocated under the ids the desk derived, and a
// cancellation gives back the sold bike and the client's bonuses.
Json shopSaleCorrection(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "shop_sale_correction_admin_required",
                "Изменять продажу может только администратор.");
    const StoredEntity sale = requireLiveEntity(run.state, "business_operations", operationText(run.payload, "sale_id"),
                                                "operational_record_not_found", "Продажа не найдена на сервере.");
    // The sale is looked up among business operations of various kinds, so an id that names
    // another kind is answered as if there were no such sale.
    if (operationText(sale.payload, "kind") != "shop_sale")
        throw StandinRefusal("operational_record_not_found", "Продажа не найдена на сервере.");
    const std::string pointId = operationText(run.payload, "point_id");
    if (operationText(sale.payload, "point_id") != pointId)
        throw StandinRefusal("shop_sale_point_mismatch", "Продажа относится к другой точке.");
    int corrections = 0;
    bool cancelled = false;
    const Json before = currentSaleLines(run.state, sale, corrections, cancelled);
    if (cancelled) throw StandinRefusal("shop_sale_already_cancelled", "Продажа уже отменена.");
    // A sale's revision is the number of its corrections plus one: 1 for an untouched sale, 3
    // after two corrections. The request must name the present one.
    if (static_cast<std::int64_t>(operationNumber(run.payload, "expected_revision")) != corrections + 1)
        throw StandinRefusal("shop_sale_revision_conflict", "Продажа уже изменена: обновите данные.");
    const bool cancel = operationText(run.payload, "action") == "cancel";

    // Stock: each part gets back what the sale no longer holds.
    std::map<std::string, double> held, target;
    // Remembers the parts in the order they first appear, so that checks and writes follow the
    // request and not the sorting of the maps.
    std::vector<std::string> order;
    for (const Json& line : before) {
        // Ids are put in lower case, so the same part written in different case is added up as
        // one.
        const std::string part = toLowerText(operationText(line, "part_id"));
        if (!held.contains(part) && !target.contains(part)) order.push_back(part);
        held[part] += operationNumber(line, "quantity");
    }
    // For a cancellation `target` stays empty, and the whole held quantity goes back to the stock.
    if (!cancel) {
        for (const Json& line : operationMember(run.payload, "target_stock_lines", Json::array())) {
            const std::string part = toLowerText(operationText(line, "part_id"));
            if (!held.contains(part) && !target.contains(part)) order.push_back(part);
            target[part] += operationNumber(line, "quantity");
        }
    }
    std::vector<std::pair<StoredEntity, double>> stock;
    for (const std::string& partId : order) {
        // A part missing from one of the maps counts as 0 there. Holding 3 with a target of 1
        // returns 2 to the stock; holding 1 with a target of 4 takes 3 more from it.
        const double change = held[partId] - target[partId];
        if (std::abs(change) < 0.0001) continue;
        const StoredEntity part = requireLiveEntity(run.state, "parts", partId, "operational_record_not_found",
                                                    "Товар не найден на сервере.");
        const double after = partStock(part.payload) + change;
        if (after < -0.0001) throw StandinRefusal("insufficient_stock", "Недостаточно товара на остатке.");
        // The new stocks are gathered first and written in the next loop, so a shortage in a later
        // part is found before any part is changed.
        stock.emplace_back(part, after);
    }
    for (const auto& [part, after] : stock) {
        Json patch = partStockPatch(part.payload, after);
        patch["stock_revision"] = static_cast<std::int64_t>(operationNumber(part.payload, "stock_revision")) + 1;
        mergeEntity(run, "parts", part.id, patch);
    }

    // Money.
    const std::string direction = operationText(run.payload, "settlement_direction");
    const std::string method = toLowerText(operationText(run.payload, "settlement_method"));
    const Money amount = operationMoney(run.payload, "settlement_amount");
    const std::string reason = operationText(run.payload, "audit_reason");
    Json lines = Json::array();
    // Collects a row of the sale without writing it. The row's id comes from `name`, so rows of
    // one correction need different names. The method "client_balance" is stored as "balance".
    const auto row = [&](const std::string& name, bool income, Money value, const std::string& rowMethod,
                         const std::string& kind, const std::string& comment) {
        lines.push_back(Json{{"id", derivedCashRowId(run, name)},
                             {"type", income ? "income" : "expense"},
                             {"category", income ? "Продажа магазина" : "Возврат магазина"},
                             {"amount", moneyJsonReal(value)},
                             {"payment_method", rowMethod == "client_balance" ? "balance" : rowMethod},
                             {"comment", comment},
                             {"entity_type", kind},
                             {"entity_id", sale.id},
                             {"employee_id", operationMember(run.payload, "target_employee_id")}});
    };
    if (direction == "reallocate") {
        // Takes back what each method holds now: 1000 paid in cash is reversed by an expense of
        // 1000 in cash, and a negative net by an income. The new rows are not written yet, so the
        // sums cover only earlier ones.
        for (const auto& [paid, net] : saleCashNet(run.state, sale.id, false)) {
            if (net.isZero()) continue;
            row("shop-sale-correction-v2:reallocation-reversal:" + paid, net.isNegative(),
                net.isNegative() ? -net : net, paid, "shop_sale_correction_reallocation_reversal",
                "Перенос способа оплаты: " + reason);
        }
        // Bonuses were not reversed above, so they are left out of the new payment: a total of
        // 1500 with 200 paid in bonuses moves 1300 to the new method.
        const Money newMoney =
            operationMoney(run.payload, "total_amount") - operationMoney(sale.payload, "bonus_amount");
        if (newMoney.isPositive())
            row("shop-sale-correction-v2:reallocated-payment", true, newMoney, method,
                "shop_sale_correction_reallocated_payment", "Новый способ оплаты продажи: " + reason);
    } else if (direction == "refund" && amount.isPositive()) {
        row("shop-sale-correction-v2:refund:" + method, false, amount, method, "shop_sale_correction_refund",
            "Возврат по продаже: " + reason);
    } else if (direction == "top_up" && amount.isPositive()) {
        row("shop-sale-correction-v2:top_up:" + method, true, amount, method, "shop_sale_correction_top_up",
            "Доплата по продаже: " + reason);
    }
    const Money bonus = operationMoney(sale.payload, "bonus_amount");
    if (cancel && bonus.isPositive()) {
        Money bonusNet;
        // The reversal takes the net of the bonus rows and not the sale's bonus_amount, so bonuses
        // already given back by a row are not reversed twice.
        for (const auto& [paid, net] : saleCashNet(run.state, sale.id, true)) bonusNet += net;
        if (bonusNet.isPositive())
            row("shop-sale-correction-v2:bonus-reversal", false, bonusNet, "bonus",
                "shop_sale_correction_bonus_reversal", "Возврат бонусов по отменённой продаже: " + reason);
    }
    writeCashLines(run, lines);

    const std::string clientId = operationText(sale.payload, "client_id");
    const auto addToClient = [&](const char* field, Money value) {
        // The client is read anew on each call and one field is patched, so a cancellation that
        // refunds to the balance and also returns bonuses keeps both additions.
        const StoredEntity client = requireLiveEntity(run.state, "clients", clientId, "operational_record_not_found",
                                                      "Клиент не найден на сервере.");
        mergeEntity(run, "clients", client.id,
                    Json{{field, moneyJsonReal(operationMoney(client.payload, field) + value)}});
    };
    // A refund to the client's balance needs this step as well as its row: the "balance" row
    // records the refund, and the client's own balance is raised here.
    if (direction == "refund" && method == "client_balance") addToClient("balance", amount);
    if (cancel) {
        // The bike comes from the sale as it was made, not from the request, so a cancellation
        // frees exactly the bike that sale took.
        const std::string bikeId =
            operationText(operationMember(sale.payload, "inventory_sale", Json::object()), "bike_id");
        if (!bikeId.empty()) setBikeStatus(run, bikeId, "available");
        if (bonus.isPositive()) addToClient("bonus_balance", bonus);
    }
    return Json{{"operation_id", run.operationId}, {"sale_id", sale.id}};
}

}  // namespace

const std::vector<OperationKindEntry>& cashOperationKinds() {
    // Ties each operation name to the function that carries it out, so a new kind of cash
    // operation needs a line here. The table is static because callers get a reference to it.
    static const std::vector<OperationKindEntry> kinds = {
        {"cash_shift_open", cashShiftOpen},
        {"cash_shift_close", cashShiftClose},
        {"cash_shift_join", cashShiftJoin},
        {"cash_shift_leave", cashShiftLeave},
        {"cash_drawer_adjustment", cashDrawerAdjustment},
        {"cash_operation_correction", cashOperationCorrection},
        {"payroll_advance", payrollAdvance},
        {"salary_payout", salaryPayout},
        {"payroll_advance_correction", payrollAdvanceCorrection},
        {"salary_payout_payment_correction", salaryPayoutPaymentCorrection},
        {"shop_sale", shopSale},
        {"shop_sale_correction", shopSaleCorrection},
    };
    return kinds;
}

}  // namespace nurv::standin
