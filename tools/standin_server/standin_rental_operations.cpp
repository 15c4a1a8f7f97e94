// Rentals and bookings at the stand-in: issue, change, close, partial close
// and return, reopen, the administrative and club-card corrections and the
// issue of a booking as a rental.

#include "core/base/text.h"
#include "core/records/money_value.h"
#include "standin_operation_support.h"
#include "standin_restated_payments.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace nurv::standin {

namespace {

// The members of a rental that a change may carry.
Json rentalFieldsOf(const Json& payload) {
    return operationFields(
        payload, {"client_id", "tariff_type", "start_time", "planned_end_time", "club_card_applied", "total_amount",
                  "paid_amount", "paid_hours", "payment_method", "payment_status", "comment", "promotion",
                  "rental_contract", "deposit_status", "deposit_amount", "deposit_method", "annulment"});
}

StoredEntity requireRental(const OperationRun& run) {
    return requireLiveEntity(run.state, "rentals", operationText(run.payload, "rental_id"), "rental_not_found",
                             "Прокат не найден на сервере.");
}

bool isActiveRental(const StoredEntity& rental) {
    const std::string status = toLowerText(operationText(rental.payload, "status"));
    return status == "active" || status == "overdue";
}

StoredEntity requireActiveRental(const OperationRun& run, const std::string& staleCode) {
    const StoredEntity rental = requireRental(run);
    requireCurrentRevision(rental, run.payload, "expected_revision", staleCode);
    if (!isActiveRental(rental)) {
        throw StandinRefusal("rental_not_active", "Прокат уже закрыт на сервере: обновите данные.");
    }
    return rental;
}

// The terms of a partner's bike as its item keeps them from the issue on:
// null for the company's own bike.
Json partnerTermsOfBike(const StandinState& state, const std::string& bikeId) {
    const std::optional<StoredEntity> bike = liveEntity(state, "bikes", bikeId);
    if (!bike || operationText(bike->payload, "partner_id").empty()) return nullptr;
    return operationFields(bike->payload, {"partner_id", "partner_name", "partner_share_bps", "partner_terms_version",
                                           "minimum_duration_hours"});
}

// The items a change carries, merged into the stored ones; a bike of an item
// that stays in the rental is rented, of a finished item free again. A new
// item keeps its bike's partner terms.
void writeRentalItems(OperationRun& run, const std::string& rentalId, const Json& items) {
    if (!items.is_array()) return;
    for (const Json& item : items) {
        std::string itemId = operationText(item, "item_id");
        if (itemId.empty()) itemId = operationText(item, "id");
        if (itemId.empty()) continue;
        Json row = item;
        row.erase("item_id");
        row["rental_id"] = rentalId;
        if (!liveEntity(run.state, "rental_items", itemId)) {
            if (operationText(row, "status").empty()) row["status"] = "active";
            if (Json terms = partnerTermsOfBike(run.state, operationText(row, "bike_id")); terms.is_object())
                row["partner_terms"] = std::move(terms);
        }
        const StoredEntity written = mergeEntity(run, "rental_items", itemId, row);
        const std::string bikeId = operationText(written.payload, "bike_id");
        setBikeStatus(run, bikeId, isFinishedStatus(operationText(written.payload, "status")) ? "available" : "rented");
    }
}

// Finishes the given items of a rental (all its open ones when `only` is
// empty) and frees their bikes. Gives how many stay open.
int finishRentalItems(OperationRun& run, const std::string& rentalId, const std::set<std::string>& only) {
    int open = 0;
    for (const StoredEntity& item : childrenOf(run.state, "rental_items", "rental_id", rentalId)) {
        if (isFinishedStatus(operationText(item.payload, "status"))) continue;
        if (!only.empty() && !only.contains(item.id)) {
            ++open;
            continue;
        }
        mergeEntity(run, "rental_items", item.id,
                    Json{{"status", "completed"}, {"returned_at", operationText(run.payload, "occurred_at")}});
        setBikeStatus(run, operationText(item.payload, "bike_id"), "available");
    }
    return open;
}

std::set<std::string> idSet(const Json& list) {
    std::set<std::string> ids;
    if (!list.is_array()) return ids;
    for (const Json& id : list) {
        const std::string text = id.is_string() ? trimText(id.get<std::string>()) : std::string();
        if (!text.empty()) ids.insert(text);
    }
    return ids;
}

Json rentalResult(const StoredEntity& rental) {
    return Json{{"rental_id", rental.id},
                {"rental_revision", rental.revision},
                {"status", rental.payload.value("status", Json())}};
}

// A cash deposit taken or given back is a row of the drawer, under the id
// the desk gave its own row of it (so the pulled row replaces that one); a
// deposit by card or transfer moves no cash. An operation id that is no UUID
// (no desk sends one) keeps a plain suffix.
void writeDepositCashRow(OperationRun& run, const std::string& rentalId, const std::string& direction,
                         const Json& deposit) {
    if (toLowerText(operationText(deposit, "payment_method")) != "cash") return;
    const Money amount = operationMoney(deposit, "amount");
    if (!amount.isPositive()) return;
    std::string id;
    std::string event;
    try {
        id = derivedCashRowId(run, "rental-deposit-cash:" + direction);
        event = derivedCashRowId(run, "rental-deposit-event:" + direction);
    } catch (const StandinRefusal&) {
        id = run.operationId + "-deposit-" + direction;
        event = id;
    }
    Json line{{"id", id},
              {"type", direction == "receive" ? "rental_deposit_receive" : "rental_deposit_return"},
              {"category", "Rental deposit"},
              {"amount", moneyJsonReal(amount)},
              {"payment_method", "cash"},
              {"payment_type_display", "cash"},
              {"entity_type", "rental_deposit"},
              {"entity_id", event},
              {"rental_id", rentalId},
              {"occurred_at", operationMember(run.payload, "occurred_at")},
              {"comment", trimText(operationText(deposit, "reason"))}};
    writeCashLines(run, Json::array({line}));
}

// The deposit a closing operation resolves: returned or kept, and a cash one
// given back from the drawer.
void resolveDeposit(OperationRun& run, const StoredEntity& rental, Json& patch) {
    const Json resolution = operationMember(run.payload, "deposit_resolution");
    if (!resolution.is_object()) return;
    const bool returned = operationText(resolution, "action") == "return";
    patch["deposit_status"] = returned ? "returned" : "forfeited";
    patch["deposit_resolved_at"] = operationMember(run.payload, "occurred_at");
    if (!returned) return;
    Json deposit{{"amount", operationMember(rental.payload, "deposit_amount", 0.0)},
                 {"payment_method", resolution.contains("payment_method")
                                        ? resolution.at("payment_method")
                                        : operationMember(rental.payload, "deposit_method", Json())},
                 {"reason", operationMember(resolution, "reason", Json())}};
    writeDepositCashRow(run, rental.id, "return", deposit);
}

// A new rental from an issue: the rental, its items (their bikes rented),
// its cash lines and a cash deposit's row.
// The confirmed reservation of the promo code a rental is issued under
// (`promo_reservation_id`), kept as the rental's promotion as the sender's
// own row keeps it: a desk that takes the row from the feed prices the
// close with the same discount. Null without one.
Json reservedPromotionOf(const StandinState& state, const Json& payload) {
    const std::string id = operationText(payload, "promo_reservation_id");
    const Json* uses = findMember(state.document(), "promotion_uses");
    const Json* use = uses != nullptr && !id.empty() ? findMember(*uses, id) : nullptr;
    return use != nullptr ? operationMember(*use, "answer") : Json();
}

StoredEntity createRental(OperationRun& run, const std::string& rentalId, const Json& extra = Json::object()) {
    const Json items = operationMember(run.payload, "items", Json::array());
    if (rentalId.empty() || !items.is_array() || items.empty()) {
        throw StandinRefusal("payload_validation_error", "Операция выдачи без проката или без позиций.");
    }
    if (liveEntity(run.state, "rentals", rentalId)) {
        throw StandinRefusal("operation_refused", "Прокат " + rentalId + " уже есть на сервере.");
    }
    requireNamedShiftOpen(run);
    Json rental = rentalFieldsOf(run.payload);
    for (const char* key : {"point_id", "employee_id"}) rental[key] = operationMember(run.payload, key);
    if (operationMember(rental, "promotion").is_null()) {
        if (Json promotion = reservedPromotionOf(run.state, run.payload); promotion.is_object())
            rental["promotion"] = std::move(promotion);
    }
    rental["shift_id"] = shiftOfOperation(run, operationText(run.payload, "point_id"));
    const Json deposit = operationMember(run.payload, "deposit");
    rental["status"] = "active";
    rental["actual_end_time"] = nullptr;
    rental["deposit_status"] = deposit.is_object() ? "held" : "none";
    rental["deposit_amount"] = deposit.is_object() ? operationMember(deposit, "amount", 0.0) : Json(0.0);
    rental["deposit_method"] = deposit.is_object() ? operationMember(deposit, "payment_method", Json()) : Json();
    rental["deposit_received_at"] = deposit.is_object() ? operationMember(run.payload, "occurred_at") : Json();
    rental["created_at"] = operationMember(run.payload, "occurred_at");
    // An issue that names no start (a booking's, outside a contract) starts
    // when it took place, as the sender's own row does.
    if (operationText(rental, "start_time").empty()) rental["start_time"] = operationMember(run.payload, "occurred_at");
    for (const auto& [key, value] : extra.items()) rental[key] = value;
    // One write of the rental per operation: the sender counts its revision
    // the same way.
    const StoredEntity written = mergeEntity(run, "rentals", rentalId, rental);
    writeRentalItems(run, rentalId, items);
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    if (deposit.is_object()) writeDepositCashRow(run, rentalId, "receive", deposit);
    return written;
}

Json rentalCreate(OperationRun& run) {
    const StoredEntity rental = createRental(run, operationText(run.payload, "rental_id"));
    return Json{{"rental_id", rental.id}, {"rental_revision", rental.revision}};
}

// A money row of a rental's correction: the rental, its client and the paid
// amount before and after.
Json correctionCashRow(const OperationRun& run, const StoredEntity& rental, const std::string& id, bool expense,
                       const std::string& category, const std::string& entityType, const std::string& method,
                       Money amount, Money original, Money final) {
    return Json{{"id", id},
                {"type", expense ? "expense" : "income"},
                {"category", category},
                {"amount", moneyJsonReal(amount)},
                {"payment_method", method},
                {"comment", operationMember(run.payload, "reason", "")},
                {"entity_type", entityType},
                {"entity_id", rental.id},
                {"client_id", operationMember(rental.payload, "client_id")},
                {"original_amount", moneyJsonReal(original)},
                {"final_amount", moneyJsonReal(final)}};
}

// The handover's payment restated under another method, as the desk
// restates it: a row of a closed shift stays as its till counted it, its
// money moves to the new method in the operation's shift.
void correctInitialPaymentMethod(OperationRun& run, const StoredEntity& rental) {
    const Json correction = operationMember(run.payload, "initial_payment_method_correction");
    const std::string method = toLowerText(operationText(correction, "payment_method"));
    if (!correction.is_object() || method.empty()) return;
    const auto isPaymentRow = [](const Json& row) {
        const std::string type = toLowerText(operationText(row, "entity_type"));
        return type == "rental_financial_split" ||
               (type == "rental" && toLowerText(operationText(row, "type")) == "income");
    };
    const Money paid = operationMoney(rental.payload, "paid_amount");
    Json lines = Json::array();
    for (const RestatedPaymentLine& line : restateMethodKeepingOtherShifts(run, rental.id, isPaymentRow, method)) {
        lines.push_back(correctionCashRow(run, rental, line.cashRowId, line.amount.isNegative(),
                                          "Распределение оплаты проката", "rental_financial_split", line.method,
                                          moneyMagnitude(line.amount), paid, paid));
    }
    writeCashLines(run, lines);
}

Json rentalUpdate(OperationRun& run) {
    const StoredEntity stored = requireActiveRental(run, "rental_revision_conflict");
    requireNamedShiftOpen(run);
    writeRentalItems(run, stored.id, operationMember(run.payload, "items"));
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    correctInitialPaymentMethod(run, stored);
    return rentalResult(mergeEntity(run, "rentals", stored.id, rentalFieldsOf(run.payload)));
}

// The prices of a rental's items that count: every item but a cancelled
// one.
Money keptItemsTotal(const OperationRun& run, const std::string& rentalId) {
    Money total;
    for (const StoredEntity& item : childrenOf(run.state, "rental_items", "rental_id", rentalId)) {
        const std::string status = toLowerText(operationText(item.payload, "status"));
        if (status == "cancelled" || status == "canceled") continue;
        total += operationMoney(item.payload, "price");
    }
    return total;
}

Json rentalClose(OperationRun& run) {
    const StoredEntity stored = requireActiveRental(run, "rental_revision_conflict");
    requireNamedShiftOpen(run);
    writeRentalItems(run, stored.id, operationMember(run.payload, "items"));
    finishRentalItems(run, stored.id, {});
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    Json patch = rentalFieldsOf(run.payload);
    // The operation's total counts the items closed now; the rental's counts
    // the items returned earlier too, as the desk writes its own row.
    if (patch.contains("total_amount")) patch["total_amount"] = moneyJsonReal(keptItemsTotal(run, stored.id));
    patch["status"] = "completed";
    patch["actual_end_time"] = operationMember(run.payload, "occurred_at");
    resolveDeposit(run, stored, patch);
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

// The items named by `key` end; the rental ends with its last open item.
Json finishNamedItems(OperationRun& run, const StoredEntity& rental, const char* key) {
    const std::set<std::string> chosen = idSet(operationMember(run.payload, key));
    if (chosen.empty()) throw StandinRefusal("payload_validation_error", "Не выбраны позиции для возврата.");
    for (const std::string& id : chosen) {
        const std::optional<StoredEntity> item = liveEntity(run.state, "rental_items", id);
        if (!item || operationText(item->payload, "rental_id") != rental.id ||
            isFinishedStatus(operationText(item->payload, "status"))) {
            throw StandinRefusal("rental_partial_close_item_not_active",
                                 "Позиция уже возвращена или не из этого проката.");
        }
    }
    const int open = finishRentalItems(run, rental.id, chosen);
    Json patch = Json::object();
    if (open == 0) {
        patch["status"] = "completed";
        patch["actual_end_time"] = operationMember(run.payload, "occurred_at");
    }
    return patch;
}

Json rentalPartialClose(OperationRun& run) {
    const StoredEntity stored = requireActiveRental(run, "rental_partial_close_revision_conflict");
    requireNamedShiftOpen(run);
    Json patch = finishNamedItems(run, stored, "item_ids");
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

// A return of some items with money back: the refund is a cash expense of
// the shift.
// The refund's cash row under the id the desk gave its own row of it, so
// that the pulled row replaces that one instead of standing beside it; an
// operation id that is no UUID (no desk sends one) keeps a plain suffix.
std::string refundRowId(const OperationRun& run) {
    try {
        return derivedCashRowId(run, "partial_rental_return:refund");
    } catch (const StandinRefusal&) {
        return run.operationId + "-refund";
    }
}

Json partialRentalReturn(OperationRun& run) {
    const StoredEntity stored = requireActiveRental(run, "rental_revision_conflict");
    requireNamedShiftOpen(run);
    const Money refund = operationMoney(run.payload, "refund_amount");
    if (refund.isPositive() && operationText(run.payload, "shift_id").empty() &&
        !openShiftOf(run.state, operationText(run.payload, "point_id"))) {
        throw StandinRefusal("active_shift_required", "Для возврата денег нужна открытая смена.");
    }
    Json patch = finishNamedItems(run, stored, "returned_item_ids");
    if (refund.isPositive()) {
        const std::string at = operationText(run.payload, "occurred_at");
        Json line{{"id", refundRowId(run)},
                  {"type", "expense"},
                  {"category", "Возврат за прокат"},
                  {"amount", moneyJsonReal(refund)},
                  {"payment_method", operationMember(run.payload, "refund_method", "cash")},
                  {"entity_type", "rental_refund"},
                  {"entity_id", stored.id},
                  {"occurred_at", at},
                  {"comment", operationMember(run.payload, "audit_reason")}};
        writeCashLines(run, Json::array({line}));
        // Money given back onto the balance stays the client's, as the desk
        // credits it; the row records the refund.
        if (toLowerText(operationText(line, "payment_method")) == "balance")
            moveClientBalance(run, stored, refund, "insufficient_client_balance");
        // What the client paid stays the rental's paid amount and what went
        // back is its refunded amount, as the desk keeps both: the rental is
        // paid while its paid amount covers its total, and the close's total
        // counts the refund back in.
        patch["refunded_amount"] = moneyJsonReal(operationMoney(stored.payload, "refunded_amount") + refund);
    }
    resolveDeposit(run, stored, patch);
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

Json rentalReopen(OperationRun& run) {
    const StoredEntity stored = requireRental(run);
    requireCurrentRevision(stored, run.payload, "expected_revision", "rental_revision_conflict");
    if (isActiveRental(stored)) throw StandinRefusal("rental_not_closed", "Прокат не закрыт: открывать нечего.");
    requireRole(run, {"admin", "super_admin"}, "rental_reopen_forbidden",
                "Вернуть закрытый прокат в работу может только администратор.");
    // The operation names the closed items with their bikes and prices; the
    // server runs each of them again, its bike rented.
    Json items = Json::array();
    const Json named = operationMember(run.payload, "items", Json::array());
    for (const Json& item : named.is_array() ? named : Json::array()) {
        Json running = item;
        running["status"] = "active";
        running["actual_end_time"] = nullptr;
        running["returned_at"] = nullptr;
        items.push_back(std::move(running));
    }
    writeRentalItems(run, stored.id, items);
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    const std::string comment = operationText(stored.payload, "comment");
    const std::string reopened = "Reopened: " + operationText(run.payload, "reason");
    const Json* count = findMember(stored.payload, "reopen_count");
    return rentalResult(mergeEntity(
        run, "rentals", stored.id,
        Json{{"status", "active"},
             {"actual_end_time", nullptr},
             {"reopened_at", operationMember(run.payload, "occurred_at")},
             {"reopen_count", (count != nullptr && count->is_number_integer() ? count->get<std::int64_t>() : 0) + 1},
             {"comment", comment.empty() ? reopened : comment + "\n" + reopened}}));
}

// A correction of a rental of any status by an administrator.

// A payment of the rental among its cash rows: an income it took or the
// split an earlier correction wrote (a split may give back part of a payment
// an earlier shift holds).
bool isRentalPaymentRow(const Json& row) {
    const std::string type = toLowerText(operationText(row, "entity_type"));
    if (type != "rental" && type != "rental_payment" && type != "rental_financial_split") return false;
    const std::string direction = toLowerText(operationText(row, "type"));
    return direction.empty() || direction == "income" || (direction == "expense" && type == "rental_financial_split");
}

using Composition = PaidComposition;

bool compositionChanged(const Composition& current, const Composition& next) {
    if (current.size() != next.size()) return true;
    for (const auto& [method, amount] : current) {
        if (!next.contains(method) || next.at(method) != amount) return true;
    }
    return false;
}

// The money of an administrator's correction as the desk projects it: the
// payment rows replaced by the new split when the split or the paid amount
// changes, the refund or surcharge under the id the desk gave it and, when
// the new split holds the paid change, its move back. A payment row of
// another shift stays in it: the correction's shift gets only the
// difference between the new split and what those rows hold.
void writeRentalCorrectionMoney(OperationRun& run, const StoredEntity& rental) {
    const Json splits = operationMember(run.payload, "payment_splits", Json::array());
    const Money original = operationMoney(rental.payload, "paid_amount");
    const Money final = operationMoney(run.payload, "paid_amount", original);
    const Money delta = final - original;
    const bool moved = !delta.isZero();
    const Composition current = paidComposition(run.state, rental, isRentalPaymentRow);
    Composition next;
    if (splits.is_array()) {
        for (const Json& split : splits)
            next[toLowerText(operationText(split, "payment_method"))] += operationMoney(split, "amount");
    }
    const std::string adjustment = toLowerText(operationText(run.payload, "adjustment_payment_method"));
    Json lines = Json::array();
    if (compositionChanged(current, next) || moved) {
        for (const RestatedPaymentLine& line :
             restateKeepingOtherShifts(run, rental.id, isRentalPaymentRow, !next.empty() && !current.empty())) {
            const std::string id =
                line.reversal ? derivedCashRowId(run, "rental_admin_correction:kept_payment_reversal:" + line.method)
                              : line.cashRowId;
            lines.push_back(correctionCashRow(run, rental, id, line.amount.isNegative(), "Распределение оплаты проката",
                                              "rental_financial_split", line.method, moneyMagnitude(line.amount),
                                              original, final));
        }
    }
    const std::optional<std::string> compensation = compensationMethod(adjustment, current, next, delta);
    // The balance part holds no row: the client's balance moves instead, as
    // the desk moves it when the split or the paid amount changes.
    if (compositionChanged(current, next) || moved)
        moveClientBalance(
            run, rental,
            correctionBalanceChange(current, original, splitBalancePart(splits), adjustment, compensation, delta),
            "insufficient_client_balance");
    const std::string adjustmentId = operationText(run.payload, "adjustment_cash_operation_id");
    if (moved && !adjustment.empty() && adjustment != "client_balance" && !adjustmentId.empty()) {
        const bool surcharge = delta.isPositive();
        lines.push_back(
            correctionCashRow(run, rental, adjustmentId, !surcharge,
                              surcharge ? "Доплата при корректировке проката" : "Возврат при корректировке проката",
                              surcharge ? "rental_admin_correction" : "rental_refund", adjustment,
                              surcharge ? delta : -delta, original, final));
        if (compensation && *compensation != "client_balance") {
            lines.push_back(correctionCashRow(
                run, rental, derivedCashRowId(run, "rental_admin_correction:adjustment_compensation_cash"), surcharge,
                "Перенос при корректировке оплаты проката", "rental_financial_reclassification", *compensation,
                surcharge ? delta : -delta, original, final));
        }
    }
    writeCashLines(run, lines);
}

// A stored deposit field and the correction's one name the same value:
// both empty, the same instant, or the same text.
bool sameDepositValue(const Json& stored, const Json& target, bool moment) {
    const auto text = [](const Json& value) { return value.is_string() ? trimText(value.get<std::string>()) : ""; };
    const std::string a = text(stored);
    const std::string b = text(target);
    if (a.empty() || b.empty() || !moment) return toLowerText(a) == toLowerText(b);
    const std::optional<Instant> x = Instant::parseIso8601(a);
    const std::optional<Instant> y = Instant::parseIso8601(b);
    return x && y ? x->toUtc().toIso8601() == y->toUtc().toIso8601() : a == b;
}

// The deposit an administrator's correction restates, as the desk restates
// it: the rental's deposit fields, and its rows by the one rule (a row of a
// closed shift stays as its till counted it, the correction's shift gets
// the difference). A deposit given as it is stored changes nothing.
void writeRentalCorrectionDeposit(OperationRun& run, const StoredEntity& rental, Json& patch) {
    const Json deposit = operationMember(run.payload, "deposit");
    if (!deposit.is_object()) return;
    const Json& stored = rental.payload;
    std::string receive = operationText(stored, "deposit_receive_payment_method");
    if (receive.empty()) receive = operationText(stored, "deposit_method");
    std::string status = toLowerText(operationText(stored, "deposit_status"));
    if (status.empty()) status = "none";
    const std::string targetStatus = toLowerText(operationText(deposit, "status"));
    const Money amount = operationMoney(deposit, "amount");
    const bool same =
        status == targetStatus && operationMoney(stored, "deposit_amount") == amount &&
        sameDepositValue(Json(receive), deposit.value("receive_payment_method", Json()), false) &&
        sameDepositValue(stored.value("deposit_settlement_payment_method", Json()),
                         deposit.value("settlement_payment_method", Json()), false) &&
        sameDepositValue(stored.value("deposit_received_at", Json()), deposit.value("received_at", Json()), true) &&
        sameDepositValue(stored.value("deposit_resolved_at", Json()), deposit.value("resolved_at", Json()), true);
    if (same) return;
    patch["deposit_status"] = targetStatus;
    patch["deposit_amount"] = moneyJsonReal(amount);
    patch["deposit_method"] = deposit.value("receive_payment_method", Json());
    patch["deposit_receive_payment_method"] = deposit.value("receive_payment_method", Json());
    patch["deposit_settlement_payment_method"] = deposit.value("settlement_payment_method", Json());
    patch["deposit_received_at"] = deposit.value("received_at", Json());
    patch["deposit_resolved_at"] = deposit.value("resolved_at", Json());
    const std::string receiveId = derivedCashRowId(run, "deposit-target-receive-cash");
    const std::string returnId = derivedCashRowId(run, "deposit-target-return-cash");
    std::vector<RestatedSplitPart> target;
    if (targetStatus != "none" && amount.isPositive()) {
        target.push_back({operationText(deposit, "receive_payment_method"), amount, receiveId});
        if (targetStatus == "returned")
            target.push_back({operationText(deposit, "settlement_payment_method"), -amount, returnId});
    }
    Json lines = Json::array();
    for (const RestatedPaymentLine& line : restateRowsKeepingOtherShifts(
             run, "rental_id", rental.id, [](const Json&) { return true; }, target)) {
        const bool received = line.cashRowId == receiveId;
        const bool back = line.cashRowId == returnId;
        Json row{{"id", line.reversal ? derivedCashRowId(run, "deposit-kept-reversal:" + line.method) : line.cashRowId},
                 {"type", line.amount.isNegative() ? "expense" : "income"},
                 {"category", received ? "Получение залога по прокату"
                              : back   ? "Возврат залога по прокату"
                                       : "Исправление залога по прокату"},
                 {"amount", moneyJsonReal(moneyMagnitude(line.amount))},
                 {"payment_method", line.method},
                 {"comment", operationMember(run.payload, "reason", "")},
                 {"entity_type", received ? "rental_deposit_receive"
                                 : back   ? "rental_deposit_return"
                                          : "rental_deposit_admin_correction"},
                 {"entity_id", rental.id},
                 {"rental_id", rental.id},
                 {"client_id", operationMember(stored, "client_id")}};
        lines.push_back(std::move(row));
    }
    writeCashLines(run, lines);
}

// The method of a rental paid by `splits`: the one method they name, or
// "mixed" for several; none without money.
Json methodOfSplits(const Json& splits) {
    if (!splits.is_array()) return nullptr;
    std::set<std::string> methods;
    for (const Json& split : splits)
        if (operationMoney(split, "amount").isPositive())
            methods.insert(toLowerText(operationText(split, "payment_method")));
    if (methods.empty()) return nullptr;
    return methods.size() == 1 ? Json(*methods.begin()) : Json("mixed");
}

Json rentalAdminCorrection(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "rental_admin_correction_superadmin_required",
                "Исправлять прокат может только администратор.");
    const StoredEntity stored = requireRental(run);
    requireCurrentRevision(stored, run.payload, "expected_revision", "rental_admin_correction_stale_revision");
    const Json target = operationMember(run.payload, "rental", run.payload);
    writeRentalItems(run, stored.id, operationMember(target, "items", operationMember(run.payload, "items")));
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    writeRentalCorrectionMoney(run, stored);
    Json patch = rentalFieldsOf(target);
    for (const char* key : {"status", "actual_end_time", "employee_id"}) {
        if (const Json* value = findMember(target, key); value != nullptr && target != run.payload) patch[key] = *value;
    }
    writeRentalCorrectionDeposit(run, stored, patch);
    // The rental's method is that of the money it now holds, as the desk
    // projects it: the one method of the splits, or several.
    if (const Json method = methodOfSplits(operationMember(run.payload, "payment_splits")); !method.is_null())
        patch["payment_method"] = method;
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

Json rentalPaymentMethodCorrection(OperationRun& run) {
    const StoredEntity stored = requireRental(run);
    requireCurrentRevision(stored, run.payload, "expected_revision", "rental_revision_conflict");
    writeRentalItems(run, stored.id, operationMember(run.payload, "items"));
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return rentalResult(mergeEntity(run, "rentals", stored.id, rentalFieldsOf(run.payload)));
}

// A club card switched on or off: the items' new prices and the change of
// the total settled as the desk settles it, a refund of what was paid above
// the new total or a surcharge of a fully paid rental that costs more.
Json rentalClubCardCorrection(OperationRun& run) {
    const StoredEntity stored = requireRental(run);
    requireCurrentRevision(stored, run.payload, "expected_revision", "rental_revision_conflict");
    writeRentalItems(run, stored.id, operationMember(run.payload, "items"));
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    Json patch = rentalFieldsOf(run.payload);
    const Money total = operationMoney(run.payload, "total_amount");
    const Money storedTotal = operationMoney(stored.payload, "total_amount");
    const Money paid = operationMoney(stored.payload, "paid_amount");
    const bool fullyPaid = paid.isPositive() && paid == storedTotal;
    const std::string method = toLowerText(operationText(run.payload, "adjustment_payment_method"));
    Money adjustment;
    bool refund = false;
    std::optional<Money> newPaid = paid.isPositive() ? std::optional<Money>(paid) : std::nullopt;
    if (total < paid) {
        adjustment = paid - total;
        refund = true;
        newPaid = total;
    } else if (total > storedTotal && fullyPaid) {
        adjustment = total - storedTotal;
        newPaid = total;
    }
    if (run.payload.contains("total_amount") && !method.empty()) {
        patch["paid_amount"] = moneyJsonReal(newPaid.value_or(paid));
        patch["payment_status"] = newPaid && *newPaid == total       ? "paid"
                                  : newPaid && newPaid->isPositive() ? "partial"
                                                                     : "unpaid";
        if (newPaid && adjustment.isPositive()) patch["payment_method"] = method;
    }
    const std::string adjustmentId = operationText(run.payload, "adjustment_cash_operation_id");
    if (adjustment.isPositive() && !adjustmentId.empty()) {
        Json row = correctionCashRow(run, stored, adjustmentId, refund,
                                     refund ? "Возврат по клубной карте" : "Доплата после отмены клубной карты",
                                     refund ? "rental_refund" : "rental", method, adjustment, storedTotal, total);
        writeCashLines(run, Json::array({row}));
    }
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

// A booking issued as a rental: the rental as an issue makes it, the chosen
// booking items linked to it and the booking activated once none is left.
Json bookingActivate(OperationRun& run) {
    const StoredEntity booking = requireLiveEntity(run.state, "bookings", operationText(run.payload, "booking_id"),
                                                   "booking_not_found", "Бронь не найдена на сервере.");
    const std::string status = toLowerText(operationText(booking.payload, "status"));
    if (status != "reserved" && status != "confirmed" && status != "new" && status != "pending") {
        throw StandinRefusal("booking_not_activatable", "Бронь уже выдана или отменена.");
    }
    const std::string rentalId = operationText(run.payload, "rental_id");
    const StoredEntity rental = createRental(run, rentalId, Json{{"booking_id", booking.id}});
    const std::set<std::string> chosen = idSet(operationMember(run.payload, "selected_booking_item_ids"));
    bool left = false;
    for (const StoredEntity& item : childrenOf(run.state, "booking_items", "booking_id", booking.id)) {
        if (chosen.empty() || chosen.contains(item.id)) {
            mergeEntity(run, "booking_items", item.id, Json{{"status", "activated"}, {"rental_id", rentalId}});
        } else if (operationText(item.payload, "status") != "activated") {
            left = true;
        }
    }
    const StoredEntity written = mergeEntity(
        run, "bookings", booking.id, Json{{"status", left ? "reserved" : "activated"}, {"rental_id", rentalId}});
    return Json{{"rental_id", rental.id},
                {"rental_revision", rental.revision},
                {"booking_id", booking.id},
                {"booking_revision", written.revision}};
}

// A reading's kilometres with two decimals, as the desk writes them; a
// reading that is no such number is refused.
std::string odometerKm(const Json& value) {
    std::string text = value.is_string() ? trimText(value.get<std::string>()) : value.dump();
    std::replace(text.begin(), text.end(), ',', '.');
    static const std::regex pattern("^\\d{1,10}(?:\\.\\d{1,2})?$");
    if (!std::regex_match(text, pattern))
        throw StandinRefusal("payload_validation_error", "Некорректное показание одометра.");
    const std::size_t point = text.find('.');
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    fraction.resize(2, '0');
    return std::to_string(std::stoll(text.substr(0, point))) + "." + fraction;
}

// The operation's odometer readings written into its rental's items, as the
// desk writes them into its own rows: a start and an end reading, each kept
// once given.
void writeOdometerReadings(OperationRun& run) {
    const Json readings = operationMember(run.payload, "odometer_readings");
    if (!readings.is_array()) return;
    const std::string rentalId = operationText(run.payload, "rental_id");
    for (const Json& reading : readings) {
        const std::optional<StoredEntity> item =
            liveEntity(run.state, "rental_items", operationText(reading, "item_id"));
        if (!item || operationText(item->payload, "rental_id") != rentalId) {
            throw StandinRefusal("payload_validation_error", "Одометр относится к другому прокату.");
        }
        Json patch = Json::object();
        for (const auto& [from, to] :
             {std::pair{"start_km", "odometer_start_km"}, std::pair{"end_km", "odometer_end_km"}}) {
            const Json value = operationMember(reading, from);
            if (value.is_null()) continue;
            const std::string km = odometerKm(value);
            const Json stored = operationMember(item->payload, to);
            if (!stored.is_null() && odometerKm(stored) != km)
                throw StandinRefusal("odometer_reading_conflict", "Сохранённое показание нельзя переписать.");
            patch[to] = km;
        }
        if (!patch.empty()) mergeEntity(run, "rental_items", item->id, patch);
    }
}

// A rental operation and then the readings it carries.
template <OperationHandler handler>
Json withOdometerReadings(OperationRun& run) {
    Json result = handler(run);
    writeOdometerReadings(run);
    return result;
}

}  // namespace

const std::vector<OperationKindEntry>& rentalOperationKinds() {
    static const std::vector<OperationKindEntry> kinds = {
        {"rental_create", withOdometerReadings<rentalCreate>},
        {"rental_update", withOdometerReadings<rentalUpdate>},
        {"rental_close", withOdometerReadings<rentalClose>},
        {"rental_partial_close", withOdometerReadings<rentalPartialClose>},
        {"partial_rental_return", withOdometerReadings<partialRentalReturn>},
        {"rental_reopen", rentalReopen},
        {"rental_admin_correction", rentalAdminCorrection},
        {"rental_club_card_correction", rentalClubCardCorrection},
        {"rental_payment_method_correction", rentalPaymentMethodCorrection},
        {"booking_activate", withOdometerReadings<bookingActivate>},
    };
    return kinds;
}

}  // namespace nurv::standin
