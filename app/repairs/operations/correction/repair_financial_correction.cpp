/*
 * Turns a super-administrator's raw inputs into one normalised correction and hands it to a
 * transaction that applies it. The check fills a correction field by field: ids first, then texts,
 * lines, total, paid amount, payment split and adjustment. Later stages rely on earlier ones,
 * since the total comes from the sorted lines, the paid amount is held against the total and the
 * split against the paid amount. The payload is assembled last from those checked values, so a
 * throw on the way leaves no half-built command.
 */
#include "repairs/operations/correction/repair_financial_correction.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/normalize_settlement_payment_method.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_positive_expected_revision.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "repairs/operations/correction/apply_repair_financial_correction.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/repair_amounts.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nurv {

namespace {

// Trims and lowercases before the check, so one id typed in two letter cases becomes the same
// text. The duplicate sets and the ids derived from the operation id both compare or hash plain
// text and depend on this.
std::string correctionUuid(const std::string& value, const std::string& label) {
    return requireServerUuid(std::optional<std::string>(toLowerText(trimText(value))), label);
}

// Splits at runs of white space and joins with single spaces, so "Trek   X" becomes "Trek X".
std::string collapseWhiteSpace(const std::string& text) { return joinTexts(splitAtWhiteSpace(text), " "); }

// Works on its own copy and orders by plain string comparison. Every element must hold the key as
// a string, because at() and get() throw otherwise.
Json sortedByKey(Json list, const char* key) {
    std::sort(list.begin(), list.end(), [key](const Json& a, const Json& b) {
        return a.at(key).get<std::string>() < b.at(key).get<std::string>();
    });
    return list;
}

}  // namespace

// Works in a fixed order, so when several inputs are wrong the user sees the message of the
// earliest stage. Optional inputs stay unset in the result instead of being replaced by defaults.
RepairFinancialCorrection checkRepairFinancialCorrection(const RepairFinancialCorrectionInputs& inputs,
                                                         const Clock& clock) {
    // Comes before any id is parsed, so another user gets the refusal of rights and not a
    // complaint about the input.
    if (!isSuperAdminLogin(inputs.login)) {
        throw StateError("Финансовую корректировку ремонта может выполнить только суперадминистратор.");
    }
    RepairFinancialCorrection c;
    // Only the pointer is copied; the login record must outlive the correction.
    c.login = inputs.login;
    c.operationId = correctionUuid(inputs.operationId, "repair financial correction operation");
    c.repairId = correctionUuid(inputs.repairId, "repair");
    c.expectedRevision = requirePositiveExpectedRevision(inputs.expectedRevision);
    c.pointId = requireServerUuid(inputs.point.external_id, "point");
    c.employee = inputs.employee;
    c.employeeId = requireServerUuid(inputs.employee.local_ref, "repair correction operator");
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(inputs.login, inputs.occurredAt, inputs.point, inputs.shift, clock);
    // A command may go without a shift; shift_id is then left out of the payload.
    if (shift) c.shiftId = requireServerUuid(shift->local_shift_id, "shift");
    c.reason = trimText(inputs.reason);
    // The minimum counts code points after trimming, so " ab " has 2 and is refused. The upper
    // limit further down counts UTF-16 units, where a character outside the basic plane takes two.
    if (codePointCount(c.reason) < 3) throw StateError("Укажите причину финансовой корректировки ремонта.");
    if (inputs.masterId) c.masterId = correctionUuid(*inputs.masterId, "repair master");
    if (inputs.acceptedAt) c.acceptedAt = inputs.acceptedAt->toUtc().toIso8601();
    if (inputs.issuedAt) c.issuedAt = inputs.issuedAt->toUtc().toIso8601();
    if (inputs.bikeName) {
        // Collapsing comes before the length check, so repeated spaces do not use up the 255
        // units.
        c.bikeName = collapseWhiteSpace(trimText(*inputs.bikeName));
        if (utf16Length(*c.bikeName) > 255) throw StateError("Название велосипеда не должно превышать 255 символов.");
    }
    if (inputs.problemDescription) {
        c.problemDescription = trimText(*inputs.problemDescription);
        if (utf16Length(*c.problemDescription) > 20000) {
            throw StateError("Комментарий ремонта не должен превышать 20000 символов.");
        }
    }
    if (utf16Length(c.reason) > 500) throw StateError("Причина не должна превышать 500 символов.");

    // Shared by the service and part loops: a line id may occur once in the whole repair, not once
    // per kind. Service ids and part ids have a set each.
    std::set<std::string> lineIds;
    std::set<std::string> serviceIds;
    Json services = Json::array();
    for (const RepairServiceLine& line : inputs.services) {
        const std::string lineId = correctionUuid(line.line_id, "repair service line");
        const std::string serviceId = correctionUuid(line.service_id, "repair service");
        // insert() answers false in second when the id is already there, so the test and the
        // recording are one step.
        if (!lineIds.insert(lineId).second) throw StateError("Один идентификатор строки ремонта указан дважды.");
        if (!serviceIds.insert(serviceId).second) throw StateError("Одна услуга ремонта указана дважды.");
        const double qty = requirePositiveQuantity(Json(line.qty), "service quantity");
        const Money price = requireNonNegativeRounded("service price", line.price);
        services.push_back(Json::object({{"line_id", lineId},
                                         {"service_id", serviceId},
                                         {"name", trimText(line.name)},
                                         {"qty", quantityJsonValue(qty)},
                                         {"unit_price", moneyJsonReal(price)}}));
    }
    std::set<std::string> partIds;
    Json parts = Json::array();
    for (const RepairPartLine& line : inputs.parts) {
        const std::string lineId = correctionUuid(line.line_id, "repair part line");
        const std::string partId = correctionUuid(line.part_id, "repair part");
        if (!lineIds.insert(lineId).second) throw StateError("Один идентификатор строки ремонта указан дважды.");
        if (!partIds.insert(partId).second) throw StateError("Одна запчасть ремонта указана дважды.");
        const double qty = requirePositiveQuantity(Json(line.qty), "part quantity");
        const Money price = requireNonNegativeRounded("part price", line.price);
        parts.push_back(Json::object({{"line_id", lineId},
                                      {"part_id", partId},
                                      {"qty", quantityJsonValue(qty)},
                                      {"unit_price", moneyJsonReal(price)}}));
    }
    // Sorting makes the payload independent of the order in which the form listed the lines.
    c.services = sortedByKey(services, "line_id");
    c.parts = sortedByKey(parts, "line_id");
    // The total is computed from the checked lines, and the passed one serves only as a
    // cross-check. Lines worth 1000 and 300 need a passed total of 1300; 1299 is refused.
    c.total = repairLinesTotal(c.services, c.parts);
    const Money passedTotal = requireNonNegativeRounded("repair financial correction total", inputs.totalAmount);
    if (passedTotal != c.total) {
        throw StateError("Итоговая сумма не совпадает с суммой услуг и запчастей.");
    }
    // An absent paid amount is different from zero: it leaves paid_amount out of the payload,
    // while zero is written. Paying exactly the total is allowed.
    if (inputs.paidAmount) {
        c.paidAmount = requireNonNegativeRounded("repair financial correction paid amount", *inputs.paidAmount);
        if (*c.paidAmount > c.total) {
            throw StateError("Оплаченная сумма ремонта не может быть больше итоговой суммы.");
        }
    }
    // A new split needs the current composition beside it, but a current composition without a new
    // split is accepted.
    if (inputs.newSplit && !inputs.currentComposition) {
        throw StateError("Текущий состав оплаты не подтверждён. Синхронизируйте ремонт и повторите сохранение.");
    }
    // The current composition goes to the transaction through c.current and is not part of the
    // payload.
    if (inputs.currentComposition) {
        std::map<std::string, Money> current;
        for (const PaymentMethodAmount& entry : *inputs.currentComposition) {
            const std::string method = normalizeSettlementPaymentMethod(entry.payment_method);
            // Compared after normalisation, so two spellings of one method count as a repeat.
            // Without this test the assignment below would silently overwrite the first amount.
            if (current.contains(method)) throw StateError("Текущий состав оплаты содержит повторяющийся способ.");
            const Money amount = requireNonNegativeRounded("current repair payment split", entry.amount);
            if (!amount.isPositive()) throw StateError("Текущая часть оплаты должна быть больше нуля.");
            current[method] = amount;
        }
        c.current = current;
    }
    if (inputs.newSplit) {
        if (!c.paidAmount) throw StateError("Для распределения по способам укажите оплаченную сумму.");
        std::set<std::string> methods;
        Json split = Json::array();
        Money sum;
        for (const PaymentMethodAmount& entry : *inputs.newSplit) {
            const std::string method = normalizeSettlementPaymentMethod(entry.payment_method);
            if (!methods.insert(method).second) throw StateError("Один способ оплаты указан в распределении дважды.");
            const Money amount = requireNonNegativeRounded("repair financial correction payment split", entry.amount);
            if (!amount.isPositive()) throw StateError("Каждая указанная часть оплаты должна быть больше нуля.");
            sum += amount;
            Json object = Json::object({{"payment_method", method}, {"amount", moneyJsonReal(amount)}});
            // The id is derived from the operation id and the method, so rebuilding the same
            // operation yields the same cash id. Methods are unique here, which keeps the names
            // distinct within one correction. The client balance part gets no cash id.
            if (method != "client_balance") {
                object["cash_operation_id"] =
                    deriveNameBasedUuid(c.operationId, "repair_financial_correction:payment_split:" + method);
            }
            split.push_back(object);
        }
        // This test and the next catch cases that the sum comparison would refuse too, since each
        // part is positive; coming first, they give the user the more exact message. Paid 0 with
        // an empty list passes all three, and payment_splits is then written as an empty array.
        if (!c.paidAmount->isPositive() && !split.empty()) {
            throw StateError("При нулевой оплате распределение по способам должно быть пустым.");
        }
        if (c.paidAmount->isPositive() && split.empty()) {
            throw StateError("Распределите оплаченную сумму по способам оплаты.");
        }
        // Exact comparison without tolerance: for 1300 paid, parts of 1000 and 300 pass, while
        // 1000 and 299 are refused.
        if (sum != *c.paidAmount) {
            throw StateError("Сумма частей оплаты должна точно совпадать с полем «Оплачено».");
        }
        c.split = sortedByKey(split, "payment_method");
    }
    // A blank method counts as not given. The cash id uses another name than the split parts, so
    // both kinds can be derived from one operation id.
    if (inputs.adjustmentMethod && !isBlank(*inputs.adjustmentMethod)) {
        c.adjustmentMethod = normalizeSettlementPaymentMethod(*inputs.adjustmentMethod);
        if (*c.adjustmentMethod != "client_balance") {
            c.adjustmentCashId = deriveNameBasedUuid(c.operationId, "repair_financial_correction:cash_adjustment");
        }
    }
    c.atInstant = inputs.occurredAt.toUtc();
    c.at = c.atInstant.toIso8601();

    // Unset optional values leave their key out instead of writing null. The work description is
    // the one text taken straight from the inputs, untrimmed.
    Json payload = Json::object();
    payload["id"] = c.operationId;
    payload["kind"] = "repair_financial_correction";
    payload["contract_version"] = "repair_financial_correction.v1";
    payload["repair_id"] = c.repairId;
    payload["expected_revision"] = c.expectedRevision;
    payload["point_id"] = c.pointId;
    if (c.shiftId) payload["shift_id"] = *c.shiftId;
    payload["employee_id"] = c.employeeId;
    payload["occurred_at"] = c.at;
    payload["services"] = c.services;
    payload["parts"] = c.parts;
    payload["total_amount"] = moneyJsonReal(c.total);
    if (c.paidAmount) payload["paid_amount"] = moneyJsonReal(*c.paidAmount);
    if (c.split) payload["payment_splits"] = *c.split;
    payload["work_description"] = inputs.workDescription;
    payload["reason"] = c.reason;
    if (c.adjustmentMethod) payload["adjustment_payment_method"] = *c.adjustmentMethod;
    if (c.adjustmentCashId) payload["adjustment_cash_operation_id"] = *c.adjustmentCashId;
    if (c.masterId) payload["master_id"] = *c.masterId;
    if (c.acceptedAt) payload["accepted_at"] = *c.acceptedAt;
    if (c.issuedAt) payload["issued_at"] = *c.issuedAt;
    if (c.bikeName) payload["bike_name"] = *c.bikeName;
    if (c.problemDescription) payload["problem_description"] = *c.problemDescription;
    c.payload = payload;
    return c;
}

// Answers the normalised operation id, which can differ in letter case or outer spaces from the
// one passed in. The store's clock is the one the shift is resolved with.
RepairFinancialCorrectionResult buildRepairFinancialCorrection(BusinessOperationStore& store,
                                                               const RepairFinancialCorrectionInputs& inputs) {
    const RepairFinancialCorrection correction = checkRepairFinancialCorrection(inputs, store.clock());
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] { applyRepairFinancialCorrection(store, *db, correction); });
    return RepairFinancialCorrectionResult{correction.operationId};
}

}  // namespace nurv
