// Repairs at the stand-in: the order saved with its service and part lines,
// details and status changes, prepayment, issue with payment, cancellation
// with refund, warranty, corrections; and the bike card's details.

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "standin_operation_support.h"
#include "standin_restated_payments.h"

#include <algorithm>
#include <cmath>

namespace nurv::standin {

namespace {

// Commands name the bike "bike_name"; the repair row the server serves keeps
// it as "bike_description", which the desk reads back after a pull.
Json withRepairRowKeys(Json patch) {
    // When a patch carries both keys, the value of "bike_name" wins, because it is written over
    // "bike_description" before the old key goes. A patch without "bike_name" passes through
    // unchanged, so callers can run any patch through here.
    if (patch.contains("bike_name")) {
        patch["bike_description"] = patch["bike_name"];
        patch.erase("bike_name");
    }
    return patch;
}

// This is the answer the repair handlers share. They pass it the row that mergeEntity returns, so
// the revision reported is the one after the write, which the desk needs as its next
// "expected_revision". A repair without a status answers with null.
Json repairResult(const StoredEntity& repair) {
    return Json{{"repair_id", repair.id},
                {"repair_revision", repair.revision},
                {"status", repair.payload.value("status", Json())}};
}

// The revision check comes before any handler writes, so a command built on an older copy of the
// repair is refused instead of overwriting newer data. The returned entity is a copy taken before
// the handler's own writes, and handlers count their sums from it.
StoredEntity requireRepair(const OperationRun& run) {
    const StoredEntity repair = requireLiveEntity(run.state, "repairs", operationText(run.payload, "repair_id"),
                                                  "operational_record_not_found", "Ремонт не найден на сервере.");
    requireCurrentRevision(repair, run.payload, "expected_revision", "repair_revision_conflict");
    return repair;
}

// The comparison runs on the lower-cased status, and both spellings of a cancelled repair count. A
// status outside these four, an empty one included, leaves the repair open.
bool isClosedRepair(const StoredEntity& repair) {
    const std::string status = toLowerText(operationText(repair.payload, "status"));
    return status == "issued" || status == "cancelled" || status == "canceled" || status == "closed";
}

// The service or part lines of a repair as rows of their own, in the rows'
// shape (a service's "service_name", a line's "price"; a new part waits for
// its write-off), not the command's ("name", "unit_price").
void writeRepairLines(OperationRun& run, const std::string& repairId, const Json& lines, const std::string& type) {
    // A command that leaves the list out arrives here with no array and writes nothing, so the
    // caller need not test for it.
    if (!lines.is_array()) return;
    const bool parts = type == "repair_parts";
    for (const Json& line : lines) {
        std::string lineId = operationText(line, "line_id");
        if (lineId.empty()) lineId = operationText(line, "id");
        // The line id is the key of the stored row, so a line with neither "line_id" nor "id" has
        // nowhere to be written and is passed over.
        if (lineId.empty()) continue;
        Json row = line;
        row.erase("line_id");
        // A service {"name": "Tuning", "unit_price": 500} becomes {"service_name": "Tuning",
        // "price": 500}. The same line among the parts becomes {"price": 500}: its name is
        // dropped, since "service_name" belongs to service rows alone.
        for (const auto& [from, to] : {std::pair{"unit_price", "price"}, std::pair{"name", "service_name"}}) {
            if (!row.contains(from)) continue;
            if (!parts || std::string(from) == "unit_price") row[to] = row.at(from);
            row.erase(from);
        }
        // Set after the line was copied, so the row belongs to the repair being saved whatever
        // "repair_id" the line itself carried.
        row["repair_id"] = repairId;
        // Only a part row that does not exist yet gets the pending mark. Without the liveEntity
        // test, saving the order again would put a part already marked "written_off" back to
        // pending. A status given in the line is kept.
        if (parts && !liveEntity(run.state, type, lineId) && operationText(row, "writeoff_status").empty())
            row["writeoff_status"] = "pending";
        mergeEntity(run, type, lineId, row);
    }
}

// One command both creates and updates: the repair's presence in the state decides which. The
// revision and the closed status can only be checked on a stored repair, so a first save skips
// both. The lines and cash rows are written before the repair row, whose merge gives the answer.
Json repairAggregateSave(OperationRun& run) {
    const std::string repairId = operationText(run.payload, "repair_id");
    if (repairId.empty()) throw StandinRefusal("payload_validation_error", "В сохранении ремонта нет ремонта.");
    const std::optional<StoredEntity> stored = liveEntity(run.state, "repairs", repairId);
    if (stored) {
        requireCurrentRevision(*stored, run.payload, "expected_revision", "repair_revision_conflict");
        if (isClosedRepair(*stored)) throw StandinRefusal("repair_status_transition_forbidden", "Ремонт уже закрыт.");
    }
    requireNamedShiftOpen(run);
    // The named members are copied first and "fields" is laid over them, so a key present in both
    // takes its value from "fields". A "bike_name" from either source is renamed in the final
    // merge.
    Json patch =
        operationFields(run.payload, {"client_id", "point_id", "master_id", "status", "bike_name", "shift_id"});
    const Json fields = operationMember(run.payload, "fields", Json::object());
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) patch[key] = value;
    }
    Money total;
    // The total is built anew from the lines of the command, not from the stored rows. Two
    // services at 500.00 and one part with "qty" 3 at 150.00 give 500 + 500 + 450 = 1450.00.
    for (const char* list : {"services", "parts"}) {
        for (const Json& line : operationMember(run.payload, list, Json::array())) {
            const Money price = operationMoney(line, "unit_price");
            // A line without "qty" counts as one unit.
            const double quantity = operationNumber(line, "qty", 1.0);
            // A whole count times the price exactly; a fraction of a unit
            // (no desk sends one) is that share of the price, rounded once
            // to the kopeck, halves away from zero.
            total += quantity == std::floor(quantity) && std::fabs(quantity) < 1e9
                         ? price.times(static_cast<std::int64_t>(quantity))
                         : price.percentShare(quantity * 100.0);
        }
    }
    // Written after "fields" was laid over the patch, so a "total_amount" sent there gives way to
    // the sum of the lines.
    patch["total_amount"] = moneyJsonReal(total);
    // Only a new repair starts as unpaid with zero paid. Setting these on every save would wipe a
    // prepayment already taken: a repair holding 1000.00 must still hold it after its lines are
    // edited.
    if (!stored) {
        patch["payment_status"] = "unpaid";
        patch["paid_amount"] = 0.0;
        patch["created_at"] = operationMember(run.payload, "occurred_at");
        patch["employee_id"] = operationMember(run.payload, "employee_id");
    }
    writeRepairLines(run, repairId, operationMember(run.payload, "services"), "repair_services");
    writeRepairLines(run, repairId, operationMember(run.payload, "parts"), "repair_parts");
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return repairResult(mergeEntity(run, "repairs", repairId, withRepairRowKeys(std::move(patch))));
}

// Only the three listed fields can change here, so a status or an amount in the command has no
// effect. No closed status is refused, which lets an administrator's correction reach an issued
// repair through this same path.
Json repairDetailsUpdate(OperationRun& run) {
    const StoredEntity repair = requireRepair(run);
    return repairResult(mergeEntity(
        run, "repairs", repair.id,
        withRepairRowKeys(operationFields(run.payload, {"bike_name", "problem_description", "master_id"}))));
}

Json repairAdminCorrection(OperationRun& run) {
    // The role is checked before the repair is looked up, so a user without it gets the role
    // refusal even when the repair is missing or its revision is stale.
    requireRole(run, {"admin", "super_admin"}, "repair_admin_correction_admin_required",
                "Исправлять ремонт может только администратор.");
    return repairDetailsUpdate(run);
}

// This moves a repair between statuses but not out of a closed one. Return to work goes through
// repairReopen, which has its own conditions and clears the closing times.
Json repairStatusUpdate(OperationRun& run) {
    const StoredEntity repair = requireRepair(run);
    if (isClosedRepair(repair)) {
        throw StandinRefusal("repair_status_transition_forbidden", "Статус закрытого ремонта не меняется.");
    }
    return repairResult(mergeEntity(run, "repairs", repair.id, operationFields(run.payload, {"status"})));
}

Json repairReopen(OperationRun& run) {
    const StoredEntity repair = requireRepair(run);
    requireRole(run, {"admin", "super_admin"}, "repair_reopen_forbidden",
                "Вернуть ремонт в работу может только администратор.");
    // Only a finished repair returns to work, and only into work: a cancelled
    // one is never resumed. The reopen is kept as the desk keeps it, so that
    // the pulled row still asks for a reason at the next status change.
    const std::string stored = toLowerText(operationText(repair.payload, "status"));
    // Of the four closed statuses this leaves "issued" and "closed" as the ones that can be
    // reopened. An open repair is refused too, so the reopen count does not grow for a repair
    // already in work.
    if (!isClosedRepair(repair) || stored == "cancelled" || stored == "canceled")
        throw StandinRefusal("repair_reopen_forbidden",
                             "Вернуть в работу можно только выданный или завершённый ремонт.");
    const std::int64_t reopened = toIntLenient(operationMember(repair.payload, "reopen_count"));
    // The closing times are set to null explicitly, because a merge leaves fields the patch does
    // not name as they were. The count goes up by one from the stored value, so 2 becomes 3.
    return repairResult(mergeEntity(run, "repairs", repair.id,
                                    Json{{"status", "in_progress"},
                                         {"issued_at", nullptr},
                                         {"closed_at", nullptr},
                                         {"reopened_at", operationMember(run.payload, "occurred_at")},
                                         {"reopen_count", reopened + 1}}));
}

// A value that is not an array counts as nothing paid, so callers can hand over the command's
// member as it came.
Money paidBy(const Json& lines) {
    Money paid;
    if (!lines.is_array()) return paid;
    for (const Json& line : lines) paid += operationMoney(line, "amount");
    return paid;
}

// Prepayments add up: the new money goes on top of the stored "paid_amount". With 1000.00 held and
// a cash line of 1500.00, both "paid_amount" and "prepayment_amount" become 2500.00, and the
// status stays partial while the total is higher than that.
Json repairPrepayment(OperationRun& run) {
    const StoredEntity repair = requireRepair(run);
    requireNamedShiftOpen(run);
    if (isClosedRepair(repair)) throw StandinRefusal("repair_status_transition_forbidden", "Ремонт уже закрыт.");
    const Json lines = operationMember(run.payload, "cash_entries", Json::array());
    writeCashLines(run, lines);
    // When the command carries cash lines, their sum is what was paid and the plain "amount" is
    // not read, so the same money is not counted twice. The plain amount serves only a command
    // without lines.
    const Money paid = operationMoney(repair.payload, "paid_amount") +
                       (lines.empty() ? operationMoney(run.payload, "amount") : paidBy(lines));
    return repairResult(mergeEntity(
        run, "repairs", repair.id,
        Json{{"paid_amount", moneyJsonReal(paid)},
             {"prepayment_amount", moneyJsonReal(paid)},
             {"payment_method", operationMember(run.payload, "payment_method")},
             {"payment_status", paid >= operationMoney(repair.payload, "total_amount") ? "paid" : "partial"}}));
}

// Issue does three things in turn: books the cash rows, takes the parts out of stock, then closes
// the repair. The closed check stands before all of them, so a repair already issued cannot have
// its parts taken from stock a second time.
Json repairIssue(OperationRun& run) {
    const StoredEntity repair = requireRepair(run);
    requireNamedShiftOpen(run);
    if (isClosedRepair(repair)) throw StandinRefusal("repair_status_transition_forbidden", "Ремонт уже выдан.");
    const Json lines = operationMember(run.payload, "cash_entries", Json::array());
    writeCashLines(run, lines);
    for (const Json& line : operationMember(run.payload, "part_lines", Json::array())) {
        const std::string lineId =
            operationText(line, "line_id").empty() ? operationText(line, "id") : operationText(line, "line_id");
        // The mark goes only onto a part row the repair already has. Merging without this test
        // would create a row holding nothing but a write-off status.
        if (liveEntity(run.state, "repair_parts", lineId)) {
            mergeEntity(run, "repair_parts", lineId, Json{{"writeoff_status", "written_off"}});
        }
        // The stock row is read afresh for each line, so two lines for one part both count: a
        // stock of 5 with quantities 2 and 1 goes to 3 and then to 2. A part unknown to the server
        // is passed over, and the issue goes on.
        const std::optional<StoredEntity> part = liveEntity(run.state, "parts", operationText(line, "part_id"));
        if (part) {
            Json patch = partStockPatch(part->payload, partStock(part->payload) - operationNumber(line, "qty", 1.0));
            // The stock has a revision of its own, raised by one for each line written off, apart
            // from the entity's revision.
            patch["stock_revision"] = static_cast<std::int64_t>(operationNumber(part->payload, "stock_revision")) + 1;
            mergeEntity(run, "parts", part->id, patch);
        }
    }
    // The payment status is taken from the command as the desk decided it, not worked out from the
    // amounts here.
    Json patch = operationFields(run.payload, {"payment_method", "payment_status"});
    patch["status"] = "issued";
    for (const char* key : {"issued_at", "closed_at", "completed_at"})
        patch[key] = operationMember(run.payload, "occurred_at");
    // Any prepayment is kept in the sum: 1000.00 paid before and a line of 4000.00 now give
    // 5000.00.
    patch["paid_amount"] = moneyJsonReal(operationMoney(repair.payload, "paid_amount") + paidBy(lines));
    // The rest paid from the client's balance moves no cash: the balance pays it.
    if (toLowerText(operationText(run.payload, "payment_method")) == "client_balance" &&
        toLowerText(operationText(run.payload, "payment_status")) == "paid") {
        const Money total = operationMoney(repair.payload, "total_amount");
        // The change is negative when money is owed, which takes it from the balance. With a total
        // of 5000.00 and 2000.00 paid, the change is 2000 - 5000 = -3000.00, and the repair then
        // counts as paid in full.
        moveClientBalance(run, repair, operationMoney(repair.payload, "paid_amount") - total,
                          "insufficient_client_balance");
        patch["paid_amount"] = moneyJsonReal(total);
    }
    return repairResult(mergeEntity(run, "repairs", repair.id, patch));
}

// A cancelled repair gives its prepayment back from the drawer, or onto the
// client's balance, which moves no cash.
Json repairCancel(OperationRun& run) {
    const StoredEntity repair = requireRepair(run);
    if (isClosedRepair(repair)) throw StandinRefusal("repair_status_transition_forbidden", "Ремонт уже закрыт.");
    // Read before the final merge sets "paid_amount" to zero. This one amount drives the refund,
    // the payment status and the clearing of the method.
    const Money paid = operationMoney(repair.payload, "paid_amount");
    if (paid.isPositive() && toLowerText(operationText(run.payload, "refund_method")) == "client_balance") {
        // A positive change puts the money onto the client's balance, the opposite sign to the
        // payment made in repairIssue.
        moveClientBalance(run, repair, paid, "insufficient_client_balance");
    } else if (paid.isPositive()) {
        // Only a refund through a cash row needs an open shift. A repair with nothing paid, or one
        // refunded to the balance, can be cancelled without one.
        requireNamedShiftOpen(run, true);
        std::string id = operationText(run.payload, "refund_cash_operation_id");
        // The fallback id is built from the operation's id, so it is the same each time for the
        // same operation: "op7" gives "op7-refund".
        if (id.empty()) id = run.operationId + "-refund";
        writeCashLines(run, Json::array({Json{{"id", id},
                                              {"type", "expense"},
                                              {"category", "Возврат за ремонт"},
                                              {"amount", moneyJsonReal(paid)},
                                              {"payment_method", operationMember(run.payload, "refund_method", "cash")},
                                              {"entity_type", "repair_refund"},
                                              {"entity_id", repair.id},
                                              {"comment", operationMember(run.payload, "reason")}}}));
    }
    // The paid amount goes to zero because the money has left the repair, while "refunded" keeps
    // the trace that there had been a payment. A repair that had none ends as "unpaid".
    Json patch{{"status", "cancelled"},
               {"closed_at", operationMember(run.payload, "occurred_at")},
               {"paid_amount", 0.0},
               {"payment_status", paid.isPositive() ? "refunded" : "unpaid"},
               {"cancel_reason", operationMember(run.payload, "reason")}};
    // Money given back leaves the repair with no method, as the desk clears it.
    if (paid.isPositive()) patch["payment_method"] = nullptr;
    return repairResult(mergeEntity(run, "repairs", repair.id, patch));
}

// A warranty repair: a new order tied to the issued one.
Json repairWarrantyOpen(OperationRun& run) {
    // The source has its own keys in the command, "source_repair_id" and
    // "expected_source_revision", so requireRepair does not fit here: "repair_id" names the new
    // order. The source is read and checked but not written.
    const StoredEntity source =
        requireLiveEntity(run.state, "repairs", operationText(run.payload, "source_repair_id"),
                          "operational_record_not_found", "Исходный ремонт не найден на сервере.");
    requireCurrentRevision(source, run.payload, "expected_source_revision", "repair_revision_conflict");
    const std::string repairId = operationText(run.payload, "repair_id");
    if (repairId.empty()) throw StandinRefusal("payload_validation_error", "В гарантийном ремонте нет ремонта.");
    // Client and bike come from the source repair, so the claim cannot be opened for another
    // client. The bike is already under its row key there and needs no renaming.
    Json patch = operationFields(source.payload, {"client_id", "bike_description"});
    patch["point_id"] = operationMember(run.payload, "point_id");
    patch["master_id"] = operationMember(run.payload, "master_id");
    patch["problem_description"] = operationMember(run.payload, "problem_description");
    // A claim starts in work with nothing to pay, as the desk projects it:
    // unpaid, no method.
    patch["status"] = "in_progress";
    patch["work_description"] = nullptr;
    // The revision is kept beside the id, so the claim records which state of the source repair it
    // was opened against.
    patch["warranty_source_repair_id"] = source.id;
    patch["warranty_source_revision"] = source.revision;
    patch["total_amount"] = 0.0;
    patch["paid_amount"] = 0.0;
    patch["payment_method"] = nullptr;
    patch["payment_status"] = "unpaid";
    patch["warranty_opened_at"] = operationMember(run.payload, "occurred_at");
    patch["created_at"] = operationMember(run.payload, "occurred_at");
    return repairResult(mergeEntity(run, "repairs", repairId, patch));
}

// This changes how the money was paid, not how much: "paid_amount" and "total_amount" are left
// alone. Rows the command brings are written first, before the repair's payment rows are read for
// the restatement.
Json repairMoneyCorrection(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "repair_payment_correction_admin_required",
                "Исправлять оплату ремонта может только администратор.");
    const StoredEntity repair = requireRepair(run);
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    // A payment row of a closed shift stays as its till counted it; its
    // money moves to the new method in the point's open shift, as the desk
    // moves it.
    const std::string method = toLowerText(operationText(run.payload, "payment_method"));
    // A row of type "repair_prepayment" is not in this list, so a change of method leaves it as it
    // stands. The financial correction uses a wider rule, isReplacedRepairPaymentRow.
    const auto isPaymentRow = [](const Json& row) {
        const std::string type = toLowerText(operationText(row, "entity_type"));
        return type == "repair_issue_payment" || type == "repair_aggregate_payment" || type == "repair_financial_split";
    };
    Json lines = Json::array();
    // Without a method there is nothing to restate to, and the list stays empty.
    if (!method.empty()) {
        for (const RestatedPaymentLine& line : restateMethodKeepingOtherShifts(run, repair.id, isPaymentRow, method)) {
            // The sign of the restated line becomes the row's type and the amount is stored
            // without it: -3000.00 is written as an expense of 3000.00.
            lines.push_back(Json{{"id", line.cashRowId},
                                 {"type", line.amount.isNegative() ? "expense" : "income"},
                                 {"category", "Распределение оплаты ремонта"},
                                 {"entity_type", "repair_financial_split"},
                                 {"entity_id", repair.id},
                                 {"amount", moneyJsonReal(moneyMagnitude(line.amount))},
                                 {"payment_method", line.method},
                                 {"comment", operationMember(run.payload, "reason", "")}});
        }
    }
    writeCashLines(run, lines);
    return repairResult(mergeEntity(run, "repairs", repair.id, operationFields(run.payload, {"payment_method"})));
}

// A repair's payment that a new split of the paid amount restates (the held
// prepayment is part of that amount; a split may give back part of a
// payment an earlier shift holds).
bool isReplacedRepairPaymentRow(const Json& payload) {
    std::string type = toLowerText(operationText(payload, "type"));
    const std::string entityType = operationText(payload, "entity_type");
    // Among outgoing rows only a split's own give-back is part of the paid amount. A refund row
    // such as "repair_refund" is a separate movement and must outlive a new split.
    if (type == "expense") return entityType == "repair_financial_split";
    // A row with no type is treated as income.
    if (!type.empty() && type != "income") return false;
    return entityType == "repair_issue_payment" || entityType == "repair_aggregate_payment" ||
           entityType == "repair_financial_split" || entityType == "repair_prepayment";
}

// A correction of an issued repair's money, as the desk applies it itself:
// the new totals; with a new split of the paid amount, the repair's payment
// rows restated under the ids the desk derived (a row of another shift
// stays, its shift's till counted it); the refund or surcharge row under
// the id the desk gave it and, when the new split holds the paid change,
// its move back.
Json repairFinancialCorrection(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "repair_payment_correction_admin_required",
                "Исправлять оплату ремонта может только администратор.");
    const StoredEntity repair = requireRepair(run);
    // Only the fields present in the command enter the patch, so what it leaves out keeps its
    // stored value. The "paid_amount" copied here is replaced at the end by the worked-out one.
    Json patch = withRepairRowKeys(operationFields(run.payload, {"total_amount", "paid_amount", "work_description",
                                                                 "master_id", "bike_name", "problem_description"}));
    const Money storedPaid = operationMoney(repair.payload, "paid_amount");
    const Money storedTotal = operationMoney(repair.payload, "total_amount");
    const Money total = operationMoney(run.payload, "total_amount", storedTotal);
    // The pointer tells a missing "paid_amount" from one given as zero: a given zero means nothing
    // is paid, while a missing one starts from the stored amount and may follow the total.
    const Json* paidGiven = findMember(run.payload, "paid_amount");
    Money newPaid = paidGiven != nullptr ? operationMoney(run.payload, "paid_amount") : storedPaid;
    // With no paid amount given, the paid sum follows the total in two cases. A total lowered from
    // 5000 to 4000 on 5000 paid brings it down to 4000. A repair paid in full at 5000 and raised
    // to 6000 goes up to 6000. A part payment of 2000 stays 2000 when the total rises.
    if (paidGiven == nullptr && total < storedPaid) {
        newPaid = total;
    } else if (paidGiven == nullptr && storedPaid.isPositive() && storedPaid == storedTotal && total > storedTotal) {
        newPaid = total;
    }
    const Money paidChange = newPaid - storedPaid;
    const std::string adjustment = toLowerText(operationText(run.payload, "adjustment_payment_method"));
    // This must be read before the restatement below deletes payment rows, or the composition
    // would no longer show how the old amount was paid.
    const PaidComposition current = paidComposition(run.state, repair, isReplacedRepairPaymentRow);
    const Json splits = operationMember(run.payload, "payment_splits", Json());
    PaidComposition next;
    Json lines = Json::array();
    // The last two arguments record what the correction changed: the old and new paid amount for a
    // split or a move back, the old and new total for a refund or surcharge.
    const auto cashLine = [&](const std::string& id, bool expense, const char* category, const char* entityType,
                              const std::string& method, Money amount, Money original, Money final) {
        lines.push_back(Json{{"id", id},
                             {"type", expense ? "expense" : "income"},
                             {"category", category},
                             {"entity_type", entityType},
                             {"entity_id", repair.id},
                             {"amount", moneyJsonReal(amount)},
                             {"payment_method", method},
                             {"comment", operationMember(run.payload, "reason", "")},
                             {"client_id", operationMember(repair.payload, "client_id")},
                             {"original_amount", moneyJsonReal(original)},
                             {"final_amount", moneyJsonReal(final)}});
    };
    if (splits.is_array()) {
        std::string method;
        for (const Json& split : splits) {
            const std::string splitMethod = operationText(split, "payment_method");
            next[toLowerText(splitMethod)] += operationMoney(split, "amount");
            // One method throughout is kept as it is; a second, different one turns the result
            // into "mixed". Cash 3000 and card 2000 give "mixed", cash 3000 and cash 2000 give
            // "cash".
            method = method.empty() || method == splitMethod ? splitMethod : std::string("mixed");
        }
        // The old rows are replaced only when there is a new split to put in their place and a
        // known payment to replace. An empty split list therefore deletes nothing.
        for (const RestatedPaymentLine& line : restateKeepingOtherShifts(run, repair.id, isReplacedRepairPaymentRow,
                                                                         !splits.empty() && !current.empty())) {
            const std::string id =
                line.reversal
                    ? derivedCashRowId(run, "repair_financial_correction:kept_payment_reversal:" + line.method)
                    : line.cashRowId;
            cashLine(id, line.amount.isNegative(), "Распределение оплаты ремонта", "repair_financial_split",
                     line.method, moneyMagnitude(line.amount), storedPaid, newPaid);
        }
        if (!method.empty()) patch["payment_method"] = method;
    }
    const std::string adjustmentId = operationText(run.payload, "adjustment_cash_operation_id");
    // The refund or surcharge row needs a change in the paid amount, a method that goes through
    // the till and the id the desk chose. The client's balance moves no cash, so it gets no row
    // here.
    if (!paidChange.isZero() && !adjustment.empty() && adjustment != "client_balance" && !adjustmentId.empty()) {
        const bool refund = paidChange.isNegative();
        cashLine(adjustmentId, refund,
                 refund ? "Возврат при корректировке ремонта" : "Доплата при корректировке ремонта",
                 refund ? "repair_refund" : "repair_financial_correction", adjustment,
                 refund ? -paidChange : paidChange, storedTotal, total);
    }
    // A new split already contains the change, so the adjustment row would count it twice. With
    // paid going from 5000 to 6000, a split of cash 6000 and a card surcharge of 1000, a cash
    // expense of 1000 brings the rows back to 6000.
    const std::optional<std::string> compensation = compensationMethod(adjustment, current, next, paidChange);
    if (compensation && *compensation != "client_balance") {
        cashLine(derivedCashRowId(run, "repair-financial-adjustment-compensation-cash"), paidChange.isPositive(),
                 "Перенос при корректировке оплаты ремонта", "repair_financial_reclassification", *compensation,
                 paidChange.isNegative() ? -paidChange : paidChange, storedPaid, newPaid);
    }
    if (splits.is_array()) {
        // The balance moves once, by the net of the split, the adjustment and the move back. An
        // empty split list passes no balance part, so the part held before is taken as unchanged.
        moveClientBalance(
            run, repair,
            correctionBalanceChange(current, storedPaid,
                                    splits.empty() ? std::nullopt : std::optional<Money>(splitBalancePart(splits)),
                                    adjustment, compensation, paidChange),
            "repair_financial_correction_client_balance_insufficient");
    }
    // Written after the restatement has deleted the replaced rows, so a new line that reuses the
    // id of an old row is not deleted along with it.
    writeCashLines(run, lines);
    patch["paid_amount"] = moneyJsonReal(newPaid);
    // Zero paid is "unpaid" even when the total is zero as well, and "paid" needs the paid amount
    // to equal the new total.
    patch["payment_status"] = !newPaid.isPositive() ? "unpaid" : newPaid != total ? "partial" : "paid";
    return repairResult(mergeEntity(run, "repairs", repair.id, patch));
}

// Only the bike card is written. Repairs hold the bike's name as text of their own, so renaming
// the card does not change it in them. The revision refusal has a different code from that of the
// repairs.
Json bikeDetailsUpdate(OperationRun& run) {
    const StoredEntity bike = requireLiveEntity(run.state, "bikes", operationText(run.payload, "bike_id"),
                                                "operational_record_not_found", "Велосипед не найден на сервере.");
    requireCurrentRevision(bike, run.payload, "expected_revision", "operational_record_revision_conflict");
    const StoredEntity written =
        mergeEntity(run, "bikes", bike.id,
                    operationFields(run.payload, {"name", "category", "size", "description", "has_child_seat"}));
    return Json{{"bike_id", written.id}, {"bike_revision", written.revision}};
}

}  // namespace

// The handlers are local to this source, so this table is the way in to them, and a new operation
// kind needs a row here. The table is built on the first call and lives until the program ends, so
// the returned reference stays valid.
const std::vector<OperationKindEntry>& repairOperationKinds() {
    static const std::vector<OperationKindEntry> kinds = {
        {"repair_aggregate_save", repairAggregateSave},
        {"repair_details_update", repairDetailsUpdate},
        {"repair_admin_correction", repairAdminCorrection},
        {"repair_status_update", repairStatusUpdate},
        {"repair_reopen", repairReopen},
        {"repair_prepayment", repairPrepayment},
        {"repair_issue", repairIssue},
        {"repair_cancel", repairCancel},
        {"repair_warranty_open", repairWarrantyOpen},
        {"repair_payment_method_correction", repairMoneyCorrection},
        {"repair_financial_correction", repairFinancialCorrection},
        {"bike_details_update", bikeDetailsUpdate},
    };
    return kinds;
}

}  // namespace nurv::standin
