/*
 * Corrects a payroll advance's amount and payment method and brings its cash rows into line. The
 * request is checked first, then the advance's rows are collected, turned into the shared rule's
 * input and handed to advanceCorrectionRows, whose plan says which rows to delete, keep or write.
 * Every refusal raised in this code comes before its first write. The row order set by
 * advanceRowsOf is relied on to the end: the advance's own row stands first, and rows booked by
 * earlier corrections follow.
 */
#include "standin_advance_correction.h"

#include "core/base/text.h"
#include "core/records/advance_correction_rows.h"
#include "core/records/money_value.h"
#include "standin_cash_drawer.h"

#include <algorithm>
#include <cmath>

namespace nurv::standin {

namespace {

// Matches exactly, so the caller has to lower-case the kind first, as advanceRowsOf does.
bool isAdvanceRowKind(const std::string& kind) {
    return kind == "payroll_advance" || kind == "salary_advance" || kind == "employee_advance";
}

// A method outside the three known ones is shown as its raw code.
std::string methodLabel(const std::string& method) {
    if (method == "cash") return "Наличные";
    if (method == "card") return "Карта";
    if (method == "transfer") return "Перевод";
    return method;
}

// The advance's own row first, then the rows earlier corrections booked.
std::vector<StoredEntity> advanceRowsOf(const StandinState& state, const std::string& advanceId) {
    // Rows are found by entity_id alone, so the kind decides which ones count; a row of any other
    // kind with the same id is ignored.
    std::vector<StoredEntity> own;
    std::vector<StoredEntity> booked;
    for (StoredEntity& row : childrenOf(state, "cash_operations", "entity_id", advanceId)) {
        const std::string kind = toLowerText(operationText(row.payload, "entity_type"));
        if (isAdvanceRowKind(kind))
            own.push_back(std::move(row));
        else if (kind == kAdvanceCorrectionRowKind)
            booked.push_back(std::move(row));
    }
    // Exactly one own row is required. None leaves nothing to restate or copy the employee from,
    // and with two it would be unclear which one is the advance's.
    if (own.size() != 1) {
        throw StandinRefusal("payroll_advance_correction_projection_mismatch",
                             "Аванс и его кассовая запись не совпадают на сервере.");
    }
    // Keeps the own row at index 0: the correction takes it with rows.front() and starts its
    // deletion loop at 1.
    own.insert(own.end(), booked.begin(), booked.end());
    return own;
}

// Reduces a stored row to what the correction rule looks at. A row whose shift can't be found
// counts as not being in an open shift.
AdvanceCashRow ruleRowOf(const StandinState& state, const StoredEntity& row) {
    const std::string shiftId = operationText(row.payload, "shift_id");
    const std::optional<StoredEntity> shift = liveEntity(state, "cash_shifts", shiftId);
    return {row.id,
            shiftId,
            shift && toLowerText(operationText(shift->payload, "status")) == "open",
            toLowerText(operationText(row.payload, "type")),
            toLowerText(operationText(row.payload, "payment_method")),
            operationMoney(row.payload, "amount")};
}

}  // namespace

// Carries out one correction: refuse or plan, update the advance, delete rows the plan drops, then
// write the planned lines.
Json payrollAdvanceCorrection(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "payroll_advance_correction_admin_required",
                "Исправление доступно только администратору.");
    const std::string pointId = operationText(run.payload, "point_id");
    const std::string method = toLowerText(operationText(run.payload, "payment_method"));
    const Money amount = operationMoney(run.payload, "amount");
    // Zero and negative amounts are refused here, so a correction can't be used to cancel an
    // advance. The time only has to be present; it is not used further on.
    if (pointId.empty() || operationText(run.payload, "occurred_at").empty() || !amount.isPositive() ||
        (method != "cash" && method != "card" && method != "transfer")) {
        throw StandinRefusal("payload_validation_error", "В исправлении аванса нет точки, времени, суммы или способа.");
    }
    const StoredEntity advance =
        requireLiveEntity(run.state, "payroll_advances", operationText(run.payload, "advance_id"),
                          "payroll_advance_correction_target_missing", "Аванс не найден на сервере.");
    // Refuses a correction made against another revision of the advance before its content is
    // compared or changed.
    requireCurrentRevision(advance, run.payload, "expected_revision", "payroll_advance_correction_revision_conflict");
    if (operationText(advance.payload, "point_id") != pointId ||
        operationText(advance.payload, "recipient_employee_id") != operationText(run.payload, "employee_id")) {
        throw StandinRefusal("payroll_advance_correction_identity_mismatch",
                             "Точка или сотрудник аванса не совпадают с сервером.");
    }
    const std::vector<StoredEntity> rows = advanceRowsOf(run.state, advance.id);
    std::vector<AdvanceCashRow> ruleRows;
    for (const StoredEntity& row : rows) ruleRows.push_back(ruleRowOf(run.state, row));
    const std::optional<StoredEntity> open = openShiftOf(run.state, pointId);
    // With no open shift at the point, the rule gets an empty shift id. Ids for new rows come from
    // derivedCashRowId, which is given this run and the name the rule asks for.
    const AdvanceCorrectionRows plan =
        advanceCorrectionRows(ruleRows, open ? open->id : std::string(), method, amount,
                              [&run](const std::string& name) { return derivedCashRowId(run, name); });
    // The drawer pays the change of the advance's cash outflow; only a
    // super administrator may take it below zero.
    const auto cashOutflow = [](const Json& payload) {
        // An advance paid by card or transfer took nothing from the drawer, so its outflow counts
        // as zero.
        return toLowerText(operationText(payload, "payment_method")) == "cash" ? operationMoney(payload, "amount")
                                                                               : Money();
    };
    // New cash outflow minus the old one, so it has to be read before the advance is merged. From
    // 5000 in cash to 3000 in cash gives -2000, and the drawer gains 2000. From 3000 by card to
    // 4000 in cash gives 4000; a drawer holding 3500 would end at -500, which is refused. Ending
    // at exactly zero is allowed.
    const Money delta = (method == "cash" ? amount : Money()) - cashOutflow(advance.payload);
    if (run.actor.role != "super_admin" && (readCashDrawer(run.state, pointId).currentAmount - delta).isNegative()) {
        throw StandinRefusal("payroll_advance_correction_insufficient_cash",
                             "Изменение аванса сделало бы наличную кассу отрицательной.");
    }
    mergeEntity(run, "payroll_advances", advance.id,
                Json{{"amount", moneyJsonReal(amount)},
                     {"payment_method", method},
                     {"last_correction_operation_id", run.operationId},
                     {"last_correction_reason", operationMember(run.payload, "reason")}});
    // Starts after the own row, so this loop deletes only rows booked by earlier corrections.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (std::find(plan.deleted.begin(), plan.deleted.end(), rows[i].id) != plan.deleted.end())
            run.state.writeEntity("cash_operations", rows[i].id, rows[i].payload, "delete", run.now);
    }
    // The own row's revision follows the advance's whether or not its money
    // changes (the desk checks that both agree).
    const StoredEntity& own = rows.front();
    if (plan.ownRowKept) mergeEntity(run, "cash_operations", own.id, Json::object());
    Json lines = Json::array();
    for (const AdvanceRowWrite& write : plan.writes) {
        Json line{{"id", write.id},
                  {"type", write.type},
                  {"amount", moneyJsonReal(write.amount)},
                  {"payment_method", write.method},
                  {"payment_type_display", methodLabel(write.method)}};
        // The own row already carries its shift, point and employee, so only its money fields are
        // sent. Any other row gets the full set, with the employee and category copied from the
        // own row.
        if (write.id != own.id) {
            line["shift_id"] = open ? Json(open->id) : Json(nullptr);
            line["point_id"] = pointId;
            line["category"] = operationText(own.payload, "category");
            line["employee_id"] = operationText(own.payload, "employee_id");
            line["employee_name"] = operationText(own.payload, "employee_name");
            line["comment"] = operationMember(run.payload, "reason");
            // This kind and the advance's id are what let advanceRowsOf find the row again at the
            // next correction.
            line["entity_type"] = kAdvanceCorrectionRowKind;
            line["entity_id"] = advance.id;
        }
        lines.push_back(std::move(line));
    }
    writeCashLines(run, lines);
    return Json{{"operation_id", run.operationId}, {"advance_id", advance.id}};
}

}  // namespace nurv::standin
