/*
 * Turns the raw inputs of an administrative rental correction into a checked command and the JSON
 * payload that describes it. The checks run in dependency order: ids first, because cash row ids
 * are derived from the operation id, then the items, whose prices give the total, then the paid
 * amount against that total, and last the payment splits against the paid amount. The first broken
 * rule throws, so a returned command has passed them all. The helpers normalise text, times and
 * the deposit; no database is used here.
 */
#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/contract_readers.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/normalize_settlement_payment_method.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_positive_expected_revision.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nurv {

namespace {

// Counts the UTF-16 units of a UTF-8 text, so the reason limits are measured in characters rather
// than bytes. A two-letter Cyrillic word is four bytes but two units, and so falls short of the
// minimum of three.
std::size_t utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Continuation bytes belong to a character already counted at its lead byte.
        if ((c & 0xC0) == 0x80) continue;
        // A lead byte from 0xF0 up starts a four-byte character, which takes a surrogate pair in
        // UTF-16, hence two units.
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

Json utcTextOrNull(const std::optional<Instant>& moment) {
    return moment ? Json(moment->toUtc().toIso8601()) : Json(nullptr);
}

std::optional<std::string> utcText(const std::optional<Instant>& moment) {
    if (!moment) return std::nullopt;
    return moment->toUtc().toIso8601();
}

bool blank(const std::optional<std::string>& text) { return !text || trimText(*text).empty(); }

// A blank method means none was given and is not an error. A code the normaliser accepts but a
// deposit cannot use, such as client_balance, is refused with the caller's message.
std::optional<std::string> depositMethod(const std::optional<std::string>& method, const char* refusal) {
    if (blank(method)) return std::nullopt;
    const std::string code = normalizeSettlementPaymentMethod(*method);
    if (code != "cash" && code != "card" && code != "transfer") throw StateError(refusal);
    return code;
}

// Checks that the deposit's status agrees with its amount, methods and times, then returns a map
// that has all six keys, with null for what does not apply. The status is trimmed and lowercased
// first, so " Held " is read as held.
Json validateDeposit(const RentalDepositState& deposit) {
    const std::string status = toLowerText(trimText(deposit.status));
    if (status != "none" && status != "held" && status != "returned" && status != "forfeited") {
        throw StateError("Недопустимое состояние залога.");
    }
    const Money amount = requireNonNegativeRounded("rental deposit amount", deposit.amount);
    const std::optional<std::string> receive = depositMethod(
        deposit.receive_payment_method, "Способ получения залога доступен только наличными, картой или переводом.");
    const std::optional<std::string> settlement = depositMethod(
        deposit.settlement_payment_method, "Способ возврата залога доступен только наличными, картой или переводом.");
    if (status != "none") {
        // Held, returned and forfeited all presuppose that the deposit was once taken, so the
        // receipt details are required for each of them; the checks below differ only in how it
        // ended.
        if (!amount.isPositive() || !receive || !deposit.received_at) {
            throw StateError("Для залога укажите сумму, способ получения и время получения.");
        }
        if (status == "held" && (settlement || deposit.resolved_at)) {
            throw StateError("У удерживаемого залога ещё нет возврата.");
        }
        if (status == "returned" && (!settlement || !deposit.resolved_at)) {
            throw StateError("Для возвращённого залога укажите способ и время возврата.");
        }
        // A forfeited deposit was decided on but not paid out: it needs the time of the decision
        // and must have no return method.
        if (status == "forfeited" && (settlement || !deposit.resolved_at)) {
            throw StateError("Для удержанного в счёт оплаты залога укажите время решения без способа возврата.");
        }
    } else if (amount.isPositive() || receive || settlement || deposit.received_at || deposit.resolved_at) {
        throw StateError("У отсутствующего залога сумма и реквизиты пустые.");
    }
    Json map = Json::object();
    map["status"] = status;
    map["amount"] = moneyJsonReal(amount);
    map["receive_payment_method"] = receive ? Json(*receive) : Json(nullptr);
    map["settlement_payment_method"] = settlement ? Json(*settlement) : Json(nullptr);
    map["received_at"] = utcTextOrNull(deposit.received_at);
    map["resolved_at"] = utcTextOrNull(deposit.resolved_at);
    return map;
}

// std::sort does not keep the order of equal keys, but the result is still definite, because the
// caller refuses duplicate item ids and payment methods before sorting.
void sortByKey(Json& list, const char* key) {
    std::sort(list.begin(), list.end(), [key](const Json& a, const Json& b) {
        return a.at(key).get<std::string>() < b.at(key).get<std::string>();
    });
}

}  // namespace

// The clock supplies the operation time when the inputs carry none, and it is also handed to the
// shift lookup.
RentalAdminCorrectionCommand validateRentalAdminCorrection(const RentalAdminCorrectionInputs& in, const Clock& clock) {
    if (in.actor == nullptr) throw StateError("Для корректировки проката требуется активный пользователь.");
    if (in.paymentAllocationOnly) {
        // Presence alone counts as extra: an adjustment method that is set but blank is refused in
        // this mode, although the ordinary mode further down treats it as not given.
        const bool extra = in.adjustmentPaymentMethod || in.targetEmployeeId || in.startTime || in.plannedEndTime ||
                           in.actualEndTime || in.paidHours || in.tariffType || in.clubCardApplied || in.comment ||
                           in.deposit || in.shift || in.normalizeLegacyTotal;
        if (!isAdministratorLogin(in.actor) || extra) {
            throw StateError(
                "Распределение оплаты меняет только способы уже принятой оплаты и доступно администратору.");
        }
    }
    RentalAdminCorrectionCommand cmd;
    cmd.actor = in.actor;
    cmd.operatorEmployee = in.operatorEmployee;
    cmd.superAdmin = isSuperAdminLogin(in.actor);
    cmd.operationId =
        requireServerUuid(std::optional<std::string>(in.operationId), "rental admin correction operation");
    cmd.rentalId = requireServerUuid(std::optional<std::string>(in.rentalId), "rental");
    cmd.expectedRevision = requirePositiveExpectedRevision(in.expectedRevision);
    cmd.pointId = requireServerUuid(in.point.external_id, "point");
    cmd.operatorId = requireServerUuid(in.operatorEmployee.local_ref, "rental correction operator");
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.actor, in.operationTime, in.point, in.shift, clock);
    // With no shift resolved, shiftId stays unset and the payload gets no shift_id.
    if (shift) cmd.shiftId = requireServerUuid(shift->local_shift_id, "shift");
    if (in.targetEmployeeId) cmd.targetEmployeeId = requireServerUuid(in.targetEmployeeId, "rental target employee");

    // Trimmed before measuring, so spaces around the reason do not help it reach the minimum.
    cmd.reason = trimText(in.reason);
    if (utf16Length(cmd.reason) < 3) throw StateError("Укажите причину административной корректировки проката.");
    if (utf16Length(cmd.reason) > 500) throw StateError("Причина не должна превышать 500 символов.");

    Json items = Json::array();
    std::set<std::string> itemIds;
    // Holds only the bikes of active items. A bike may appear again in a finished item, so a
    // history with one completed and one active item for the same bike passes, while two active
    // ones fail.
    std::set<std::string> activeBikes;
    Money priceSum;
    for (const RentalItemState& item : in.items) {
        const std::string itemId = toLowerText(trimText(item.item_id));
        if (!isLowercaseUuidText(itemId)) throw StateError("rental item must have a valid server UUID.");
        const std::string bikeId = toLowerText(trimText(item.bike_id));
        if (!isLowercaseUuidText(bikeId)) throw StateError("rental bike must have a valid server UUID.");
        // Ids are compared after trimming and lowercasing, so the same UUID in another letter case
        // is still caught as a duplicate.
        if (!itemIds.insert(itemId).second) throw StateError("Одна позиция проката указана дважды.");
        const std::string status = toLowerText(trimText(item.status));
        if (status != "active" && status != "completed" && status != "returned" && status != "cancelled") {
            throw StateError("Недопустимый статус позиции проката: " + item.status + ".");
        }
        if (status == "active" && item.actual_end_time) {
            throw StateError("У действующей позиции не может быть времени фактического возврата.");
        }
        // The status test comes first, so a bike from an item that is not active is never added to
        // the set.
        if (status == "active" && !activeBikes.insert(bikeId).second) {
            throw StateError("Один велосипед нельзя указать в двух действующих позициях проката.");
        }
        // The bike revision is optional, but a given one starts at 1; zero is refused, not read as
        // unknown.
        if (item.bike_revision && *item.bike_revision < 1) throw StateError("Expected revision must be positive.");
        if (item.price.isNegative()) throw StateError("rental item price must be finite and non-negative.");
        Json map = Json::object();
        map["item_id"] = itemId;
        map["bike_id"] = bikeId;
        if (item.bike_revision) map["bike_revision"] = *item.bike_revision;
        map["price"] = moneyJsonReal(item.price);
        map["status"] = status;
        if (item.actual_end_time) map["actual_end_time"] = item.actual_end_time->toUtc().toIso8601();
        priceSum += item.price;
        items.push_back(std::move(map));
    }
    if (items.empty()) throw StateError("Прокат должен содержать хотя бы одну позицию истории.");
    // Sorting by id makes the payload independent of the order in which the items were passed.
    sortByKey(items, "item_id");
    cmd.totalAmount = priceSum;
    // The total is taken from the items, and the given one serves only as a cross-check: items of
    // 300 and 200 need a given total of exactly 500.
    const Money givenTotal = requireNonNegativeRounded("rental admin correction total", in.totalAmount);
    if (givenTotal != cmd.totalAmount) {
        throw StateError("Итоговая сумма должна точно совпадать с суммой всех позиций проката.");
    }
    cmd.paidAmount = requireNonNegativeRounded("rental admin correction paid amount", in.paidAmount);
    if (cmd.paidAmount > cmd.totalAmount) {
        throw StateError("Оплаченная сумма не может быть больше итога проката.");
    }

    // Keyed by the normalised code, so two spellings of one method collide here instead of one
    // amount overwriting the other. The sum is not compared with paidAmount, which describes the
    // corrected state rather than the current one.
    for (const PaymentMethodAmount& part : in.currentComposition) {
        const std::string code = normalizeSettlementPaymentMethod(part.payment_method);
        if (cmd.currentComposition.contains(code)) {
            throw StateError("Текущий состав оплаты содержит повторяющийся способ.");
        }
        const Money amount = requireNonNegativeRounded("current rental payment split", part.amount);
        if (!amount.isPositive()) throw StateError("Текущая часть оплаты должна быть больше нуля.");
        cmd.currentComposition[code] = amount;
    }
    // The list is also kept untouched, with its original order and method spellings, beside the
    // normalised map.
    cmd.currentCompositionAsPassed = in.currentComposition;

    Json splits = Json::array();
    std::set<std::string> splitMethods;
    Money splitSum;
    for (const PaymentMethodAmount& part : in.newComposition) {
        const std::string code = normalizeSettlementPaymentMethod(part.payment_method);
        // One split per method also keeps the derived cash ids below distinct, since the code is
        // the only part of the name that varies.
        if (!splitMethods.insert(code).second) throw StateError("Один способ оплаты указан в распределении дважды.");
        const Money amount = requireNonNegativeRounded("rental admin correction payment split", part.amount);
        if (!amount.isPositive()) throw StateError("Каждая часть оплаты должна быть больше нуля.");
        Json split = Json::object();
        split["payment_method"] = code;
        split["amount"] = moneyJsonReal(amount);
        // A payment from the client balance has no cash row, hence the null. The other ids repeat
        // for the same operation and method, so validating the same correction again names the
        // same rows.
        split["cash_operation_id"] =
            code == "client_balance"
                ? Json(nullptr)
                : Json(deriveNameBasedUuid(cmd.operationId, "rental_admin_correction:payment_split:" + code));
        splitSum += amount;
        splits.push_back(std::move(split));
    }
    // This check and the next tie the two together: splits exist exactly when something is paid.
    // The sum check after them can therefore skip an empty list.
    if (cmd.paidAmount.isPositive() && splits.empty()) {
        throw StateError("Распределите оплаченную сумму по способам оплаты.");
    }
    if (!cmd.paidAmount.isPositive() && !splits.empty()) {
        throw StateError("При нулевой оплате распределение должно быть пустым.");
    }
    // For a paid amount of 500, cash 300 with card 200 passes, while cash 300 with card 150 is
    // refused.
    if (!splits.empty() && splitSum != cmd.paidAmount) {
        throw StateError("Сумма способов оплаты должна точно совпадать с полем «Оплачено».");
    }
    sortByKey(splits, "payment_method");

    // A blank method leaves both adjustment fields unset. Whether a surcharge or refund is due is
    // not decided here.
    if (!blank(in.adjustmentPaymentMethod)) {
        cmd.adjustmentMethod = normalizeSettlementPaymentMethod(*in.adjustmentPaymentMethod);
        if (*cmd.adjustmentMethod != "client_balance") {
            // Unlike a split id, this name leaves out the method, so changing the adjustment from
            // cash to card keeps the same id.
            cmd.adjustmentCashOperationId =
                deriveNameBasedUuid(cmd.operationId, "rental_admin_correction:cash_adjustment");
        }
    }
    if (in.paidHours) cmd.paidHours = requireNonNegativeHours("rental paid hours", *in.paidHours);
    if (in.tariffType) {
        cmd.tariffType = trimText(*in.tariffType);
        if (cmd.tariffType->empty()) throw StateError("Тариф проката не может быть пустым.");
    }
    if (in.deposit) cmd.deposit = validateDeposit(*in.deposit);
    // Kept in UTC both as a moment and as text, and the payload takes that same text, so the
    // command and the payload cannot disagree about the time.
    cmd.operationTime = in.operationTime.value_or(clock.now()).toUtc();
    cmd.operationTimeText = cmd.operationTime.toIso8601();
    cmd.startTime = utcText(in.startTime);
    cmd.plannedEndTime = utcText(in.plannedEndTime);
    cmd.actualEndTime = utcText(in.actualEndTime);
    cmd.clubCardApplied = in.clubCardApplied;
    cmd.comment = in.comment;
    cmd.normalizeLegacyTotal = in.normalizeLegacyTotal;
    cmd.paymentAllocationOnly = in.paymentAllocationOnly;
    cmd.signedIntent = in.signedIntent;

    // Optional values that were not given are left out of the payload instead of being written as
    // null.
    Json payload = Json::object();
    payload["id"] = cmd.operationId;
    payload["kind"] = "rental_admin_correction";
    payload["contract_version"] = "rental_admin_correction.v1";
    payload["rental_id"] = cmd.rentalId;
    payload["expected_revision"] = cmd.expectedRevision;
    payload["point_id"] = cmd.pointId;
    // The allocation-only payload carries just the new splits and the reason. Items, total and
    // paid amount were still checked above and stay on the command, as does a resolved shift, but
    // none of them is written here.
    if (cmd.paymentAllocationOnly) {
        payload["employee_id"] = cmd.operatorId;
        payload["occurred_at"] = cmd.operationTimeText;
        payload["payment_splits"] = splits;
        payload["reason"] = cmd.reason;
        payload["payment_allocation_only"] = true;
    } else {
        if (cmd.shiftId) payload["shift_id"] = *cmd.shiftId;
        payload["employee_id"] = cmd.operatorId;
        if (cmd.targetEmployeeId) payload["target_employee_id"] = *cmd.targetEmployeeId;
        payload["occurred_at"] = cmd.operationTimeText;
        payload["items"] = items;
        payload["total_amount"] = moneyJsonReal(cmd.totalAmount);
        payload["paid_amount"] = moneyJsonReal(cmd.paidAmount);
        payload["payment_splits"] = splits;
        payload["reason"] = cmd.reason;
        if (cmd.startTime) payload["start_time"] = *cmd.startTime;
        if (cmd.plannedEndTime) payload["planned_end_time"] = *cmd.plannedEndTime;
        if (cmd.actualEndTime) payload["actual_end_time"] = *cmd.actualEndTime;
        // Hours go into the payload with two decimals: 1.256 on the command is written as 1.26.
        if (cmd.paidHours) payload["paid_hours"] = std::round(*cmd.paidHours * 100.0) / 100.0;
        if (cmd.tariffType) payload["tariff_type"] = *cmd.tariffType;
        if (cmd.clubCardApplied) payload["club_card_applied"] = *cmd.clubCardApplied;
        if (cmd.comment) payload["comment"] = *cmd.comment;
        if (cmd.normalizeLegacyTotal) payload["normalize_legacy_total"] = true;
        if (cmd.adjustmentMethod) payload["adjustment_payment_method"] = *cmd.adjustmentMethod;
        if (cmd.adjustmentCashOperationId) payload["adjustment_cash_operation_id"] = *cmd.adjustmentCashOperationId;
        if (cmd.deposit) payload["deposit"] = *cmd.deposit;
    }
    // The payload already holds its own copies of both lists, so the command's items and splits
    // can be changed later without altering it.
    cmd.items = items;
    cmd.splits = splits;
    cmd.payload = std::move(payload);
    return cmd;
}

}  // namespace nurv
