/*
 * Turns the return of some items of a paid, running rental into one refund operation with its
 * effects on the local cache. prepareRentalRefundCommand checks the inputs and derives the
 * operation id, then applyRentalRefund checks the cached rental and writes items, bikes, rental,
 * cash and client rows before staging the operation. The check and build entry points share both
 * steps: the build keeps its transaction, while the check ends its own with an exception. The
 * operation id follows from the refund's terms, so a retry of a recorded refund is recognised and
 * writes nothing.
 */
#include "rentals/changes/refund/build_rental_refund_operation.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/changes/actions/rental_change_pieces.h"
#include "rentals/changes/actions/rental_item_row_pieces.h"
#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"
#include "rentals/operations/bodies/record_rental_deposit.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "rentals/operations/update/append_comment_line.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace nurv {

namespace {

// The refund after its inputs were trimmed and checked, so that checking and building apply the
// same values. The item ids are distinct and sorted, the method is one of cash, card or balance,
// and the amount is above zero.
struct RentalRefundCommand {
    const RentalRefundInputs* in = nullptr;
    std::string rentalId;
    std::string clientId;
    std::string pointId;
    std::vector<std::string> itemIds;
    std::string method;
    Money amount;
    std::optional<Json> resolution;
    std::optional<std::string> reason;
    // Empty only when an administrator refunds without a shift; the rows and the payload then
    // carry null.
    std::optional<std::string> shiftId;
    std::string employeeId;
    std::string operationId;
    std::string eventId;
    // One UTC timestamp shared by the rows this refund writes and by the operation itself.
    std::string at;
    Json payload;
};

Money sumRefundRows(const std::vector<Json>& rows) {
    Money sum;
    for (const Json& row : rows) {
        const Json payload = decodeEntityPayload(row);
        sum += Money::fromRoubles(toDoubleLenient(payload.value("amount", Json())));
    }
    return sum;
}

Json refundPayload(const RentalRefundCommand& c) {
    Json payload = Json::object();
    payload["id"] = c.operationId;
    payload["kind"] = "partial_rental_return";
    // Readings go into the payload only as a non-empty array; otherwise the key is left out, as it
    // is for an absent reason or deposit resolution. A missing shift, in contrast, is written as
    // an explicit null.
    if (c.in->odometerReadings && c.in->odometerReadings->is_array() && !c.in->odometerReadings->empty()) {
        payload["odometer_readings"] = *c.in->odometerReadings;
    }
    payload["point_id"] = c.pointId;
    payload["shift_id"] = c.shiftId ? Json(*c.shiftId) : Json(nullptr);
    payload["employee_id"] = c.employeeId;
    payload["rental_id"] = c.rentalId;
    payload["client_id"] = c.clientId;
    payload["returned_item_ids"] = c.itemIds;
    payload["refund_method"] = c.method;
    payload["refund_amount"] = moneyJsonReal(c.amount);
    if (c.reason) payload["audit_reason"] = *c.reason;
    if (c.resolution) payload["deposit_resolution"] = *c.resolution;
    payload["occurred_at"] = c.at;
    return payload;
}

// True when the operation is already recorded with the same terms.
bool isRecordedRefund(SqliteDatabase& tx, const RentalRefundCommand& c) {
    const std::optional<Json> row = findLiveEntityCacheRow(tx, "business_operations", c.operationId);
    if (!row) return false;
    const Json stored = entityPayloadOrRowFields(decodeEntityPayload(*row));
    // The method is not among the values the operation id is derived from. Repeating a cash refund
    // as a card refund therefore reaches the same id and is refused here instead of passing for a
    // replay.
    const bool same = lowerTrimmedText(stored.value("refund_method", Json())) == c.method &&
                      Money::fromRoubles(toDoubleLenient(stored.value("refund_amount", Json()))) == c.amount;
    if (!same) throw StateError("Возврат по этим позициям уже ожидает синхронизации с другими условиями.");
    return true;
}

Json refundCashRow(const RentalRefundCommand& c, Money cap, Money before) {
    const RentalRefundInputs& in = *c.in;
    Json row = Json::object();
    // Derived from the operation id, so the same operation always gets the same cash row id.
    row["id"] = deriveNameBasedUuid(c.operationId, "partial_rental_return:refund");
    row["shift_id"] = c.shiftId ? Json(*c.shiftId) : Json(nullptr);
    row["point_id"] = c.pointId;
    row["employee_id"] = c.employeeId;
    row["employee_local_id"] = in.employee.id;
    row["employee_name"] = in.employee.name;
    row["actor_name"] = cashActorName(in.login);
    row["type"] = "expense";
    row["category"] = "Возврат клиенту за недокат";
    row["amount"] = moneyJsonReal(c.amount);
    // The day is the local one, while occurred_at is in UTC: 22:30 UTC is already the next day at
    // UTC+3.
    row["date"] = formatDateYmd(in.occurredAt.toLocal());
    row["occurred_at"] = c.at;
    row["payment_method"] = c.method;
    row["comment"] = "Частичный возврат инвентаря из проката";
    // loadLiveRentalRefundRows finds earlier refunds by this type and the rental id below.
    // Changing either here without changing it there would drop this refund from the limit applied
    // to the next one.
    row["entity_type"] = "rental_refund";
    row["entity_id"] = c.rentalId;
    row["client_id"] = c.clientId;
    row["original_amount"] = moneyJsonReal(cap);
    // What is left of the limit after this refund: with a limit of 1000, 300 refunded before and
    // 200 now, it is 500.
    row["final_amount"] = moneyJsonReal(cap - before - c.amount);
    row["created_at"] = c.at;
    row["updated_at"] = c.at;
    row["revision"] = 1;
    return row;
}

// Must run inside the caller's transaction. Some refusals come after rows have been written, and
// only the rollback takes those back.
void applyRentalRefund(BusinessOperationStore& store, SqliteDatabase& tx, const RentalRefundCommand& c) {
    const RentalRefundInputs& in = *c.in;
    EntityCacheStore& cache = store.entityCache();
    // Comes before the other checks, because after a recorded refund the chosen items are already
    // completed and a replay would be refused as returned.
    if (isRecordedRefund(tx, c)) return;

    const Json rentalRow = requireLiveEntityCacheRow(tx, "rentals", c.rentalId);
    const Json rental = decodeEntityPayload(rentalRow);
    if (lowerTrimmedText(rental.value("point_id", Json())) != toLowerText(c.pointId)) {
        throw StateError("Прокат относится к другой точке.");
    }
    if (lowerTrimmedText(rental.value("client_id", Json())) != toLowerText(c.clientId)) {
        throw StateError("Прокат относится к другому клиенту.");
    }
    const std::string status = lowerTrimmedText(rental.value("status", Json()));
    if (status != "active" && status != "open") throw StateError("Возврат возможен только по активному прокату.");
    if (lowerTrimmedText(rental.value("payment_status", Json())) != "paid") {
        throw StateError("Возврат возможен только по оплаченному прокату.");
    }

    const std::vector<Json> itemRows = loadLiveRentalItemRows(tx, c.rentalId);
    // Both forms are kept, since the next revision is worked out from the row and its payload
    // together.
    std::map<std::string, std::pair<Json, Json>> items;  // id -> (row, payload)
    for (const Json& row : itemRows)
        items[jsonTextForm(row.value("entity_id", Json()))] = {row, decodeEntityPayload(row)};
    // Each chosen item is checked before the first write. One missing from this rental is looked
    // up once more by id, just to tell an item of another rental from one the cache does not hold.
    for (const std::string& id : c.itemIds) {
        const auto found = items.find(id);
        if (found == items.end()) {
            if (findLiveEntityCacheRow(tx, "rental_items", id)) {
                throw StateError("Выбранная позиция относится к другому прокату.");
            }
            throw StateError("Позиция проката " + id + " не найдена локально.");
        }
        const Json& payload = found->second.second;
        if (isFinishedRentalStatus(payload.value("status", Json()))) {
            throw StateError("Выбранная позиция проката уже возвращена.");
        }
    }

    // Read before this refund's own cash row is written, or the refund would be counted twice
    // against the limit.
    const Money before = sumRefundRows(loadLiveRentalRefundRows(tx, c.rentalId));
    // The limit is the larger of paid and total, shared by all refunds of the rental. With 1000
    // paid, a total of 800 and 300 refunded before, 700 still fits and anything above is refused.
    const Money cap = std::max(Money::fromRoubles(toDoubleLenient(rental.value("paid_amount", Json()))),
                               Money::fromRoubles(toDoubleLenient(rental.value("total_amount", Json()))));
    if (before + c.amount > cap) throw StateError("Сумма возвратов превышает оплаченную сумму проката.");
    // A promotion adds two tighter limits: the net price of the chosen items, and what is left of
    // the paid amount alone. With items worth 400, 1000 paid and 700 refunded before, a refund of
    // 350 fits the items but not the remaining 300, so it is refused.
    if (rental.value("promotion", Json()).is_object()) {
        std::int64_t chosen = 0;
        for (const std::string& id : c.itemIds) {
            chosen = sumItemNetPriceKopecks(chosen, items.at(id).second);
        }
        const std::int64_t paid =
            requireNonNegativeMoneyAmount(rental.value("paid_amount", Json()), "rental paid amount").kopecks();
        const std::int64_t refund = c.amount.kopecks();
        if (chosen < refund || paid - before.kopecks() < refund) {
            throw StateError(
                "Возврат по промокоду превышает оплаченную стоимость выбранного инвентаря с учётом скидки.");
        }
    }

    const std::string paymentMethod = trimText(jsonTextForm(rental.value("payment_method", Json())));
    std::set<std::string> bikes;
    std::vector<std::string> bikeOrder;
    for (const std::string& id : c.itemIds) {
        const auto& [row, payload] = items.at(id);
        const std::string bikeId = trimText(jsonTextForm(payload.value("bike_id", Json())));
        if (bikeId.empty()) throw StateError("У позиции проката не найден инвентарь.");
        Json updated = payload;
        updated["id"] = id;
        updated["status"] = "completed";
        updated["actual_end_time"] = c.at;
        // The item takes the rental's payment method; the refund method stands in only when the
        // rental has none.
        updated["payment_method"] = paymentMethod.empty() ? c.method : paymentMethod;
        updated["payment_status"] = "paid";
        updated["updated_at"] = c.at;
        const std::int64_t revision = maxRevision(row, payload) + 1;
        updated["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, id, "rental_items", c.at, updated, c.pointId, revision);
        // Two chosen items may name the same bike. The set keeps it from being handled twice, and
        // the list keeps the order of the items.
        if (bikes.insert(bikeId).second) bikeOrder.push_back(bikeId);
    }
    const std::set<std::string> chosen(c.itemIds.begin(), c.itemIds.end());
    // The items map still holds the payloads read before the updates above, so the chosen items
    // look unfinished in it and have to be skipped by id.
    const auto stillRiding = [&](const std::function<bool(const Json&)>& match) {
        for (const auto& [id, entry] : items) {
            if (chosen.contains(id) || isFinishedRentalStatus(entry.second.value("status", Json()))) continue;
            if (match(entry.second)) return true;
        }
        return false;
    };
    // A bike becomes available only if no remaining item of this rental uses it and no other
    // active rental holds it.
    for (const std::string& bikeId : bikeOrder) {
        if (stillRiding([&](const Json& p) { return trimText(jsonTextForm(p.value("bike_id", Json()))) == bikeId; }) ||
            isBikeInOtherActiveRental(tx, bikeId, c.rentalId)) {
            continue;
        }
        const Json bikeRow = requireLiveEntityCacheRow(tx, "bikes", bikeId);
        Json bike = decodeEntityPayload(bikeRow);
        const std::string bikePoint = trimText(jsonTextForm(bike.value("point_id", Json())));
        bike["id"] = bikeId;
        bike["status"] = "available";
        bike["updated_at"] = c.at;
        const std::int64_t revision = maxRevision(bikeRow, bike) + 1;
        bike["revision"] = revision;
        // The bike stays under its own point; the rental's point is used only when the bike has
        // none.
        upsertProjectedEntityRow(cache, tx, bikeId, "bikes", c.at, bike, bikePoint.empty() ? c.pointId : bikePoint,
                                 revision);
    }
    // A match that accepts everything asks whether any unchosen item is still unfinished, which
    // decides if the rental goes on or is completed.
    const bool itemsRemain = stillRiding([](const Json&) { return true; });
    if (itemsRemain && c.resolution) {
        throw StateError("Залог можно вернуть или удержать только при возврате последнего предмета проката.");
    }
    // The rental keeps what was given back, as the server writes it once the
    // return arrives; while items still ride its revision stays, so that a
    // retry of this return is known as the same one.
    Json updated = rental;
    updated["id"] = c.rentalId;
    // Adds to what earlier returns left there: 300 stored and 200 now give 500.
    updated["refunded_amount"] =
        moneyJsonReal(Money::fromRoubles(toDoubleLenient(rental.value("refunded_amount", Json()))) + c.amount);
    if (itemsRemain) {
        upsertProjectedEntityRow(cache, tx, c.rentalId, "rentals", c.at, updated, c.pointId,
                                 maxRevision(rentalRow, rental));
    } else {
        // Checked only in this branch, because the deposit is settled when the rental ends.
        requireDepositResolutionMatch(rental, c.resolution);
        updated["status"] = "completed";
        updated["actual_end_time"] = c.at;
        if (c.resolution) {
            // Any action other than "return" is recorded as a forfeited deposit.
            updated["deposit_status"] = c.resolution->at("action") == "return" ? "returned" : "forfeited";
            updated["deposit_resolved_at"] = c.at;
        }
        updated["updated_at"] = c.at;
        const std::int64_t revision = maxRevision(rentalRow, rental) + 1;
        updated["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, c.rentalId, "rentals", c.at, updated, c.pointId, revision);
    }

    const Json cashRow = refundCashRow(c, cap, before);
    upsertProjectedEntityRow(cache, tx, cashRow.at("id").get<std::string>(), "cash_operations", c.at, cashRow,
                             c.pointId, 1);
    // A refund to the balance credits the client in addition to the cash row above, which is
    // written for all three methods.
    if (c.method == "balance") {
        const Json clientRow = requireLiveEntityCacheRow(tx, "clients", c.clientId);
        Json client = decodeEntityPayload(clientRow);
        client["id"] = c.clientId;
        client["balance"] =
            moneyJsonReal(Money::fromRoubles(toDoubleLenient(client.value("balance", Json()))) + c.amount);
        client["updated_at"] = c.at;
        const std::int64_t revision = maxRevision(clientRow, client) + 1;
        client["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, c.clientId, "clients", c.at, client, "", revision);
    }

    RentalDepositCash cash;
    cash.login = in.login;
    cash.clientId = c.clientId;
    cash.employee = in.employee;
    cash.employeeId = c.employeeId;
    cash.occurredAt = c.at;
    cash.operationId = c.operationId;
    cash.pointId = c.pointId;
    cash.rentalId = c.rentalId;
    cash.shiftId = c.shiftId;
    // Gets the rental as it was read, before the new deposit status was put into the updated copy.
    setResolvedRentalDeposit(cash, rental, c.resolution);
    recordRentalDeposit(cache, tx, cash);
    // Staged in the same transaction as the rows above, so neither can be stored without the
    // other.
    store.stageBusinessOperation(tx, c.eventId, c.at, c.operationId, c.payload, c.pointId);
}

}  // namespace

// Gives back the trimmed id; an empty or blank one is refused, with the label naming what was
// missing.
std::string requireServerIdText(const std::string& id, const std::string& label) {
    const std::string trimmed = trimText(id);
    if (trimmed.empty()) throw StateError("Не найден серверный идентификатор " + label + ".");
    return trimmed;
}

// The same rental, revision, items and amount give the same id, which is what makes a retry
// recognisable. A changed amount is a different operation.
std::string rentalRefundOperationId(const std::string& rentalId, std::int64_t revision,
                                    const std::vector<std::string>& itemIds, Money refund) {
    return deriveNameBasedUuid(rentalId, rentalRefundOperationKey(rentalId, revision, itemIds, refund));
}

std::vector<Json> loadLiveRentalRefundRows(SqliteDatabase& tx, const std::string& rentalId) {
    std::vector<Json> refunds;
    for (Json& row : loadLiveChildRows(tx, "cash_operations", "entity_id", rentalId)) {
        const Json payload = decodeEntityPayload(row);
        // Other cash operations can point at the same rental, so the type is checked after the
        // lookup by entity_id.
        if (toLowerText(trimText(jsonTextForm(payload.value("entity_type", Json())))) != "rental_refund") continue;
        if (jsonTextForm(payload.value("entity_id", Json())) != rentalId) continue;
        refunds.push_back(std::move(row));
    }
    return refunds;
}

namespace {

// The refund's checked inputs; the command points at the caller's inputs.
RentalRefundCommand prepareRentalRefundCommand(BusinessOperationStore* store, const RentalRefundInputs& in) {
    RentalRefundCommand c;
    // Only a pointer is kept, so the inputs must outlive the command; applyRentalRefund still
    // reads the employee and the login through it.
    c.in = &in;
    c.rentalId = requireServerIdText(in.rentalId, "проката");
    c.clientId = requireServerIdText(in.clientId, "клиента");
    c.pointId = requireServerIdText(in.point.external_id.value_or(std::string()), "точки");
    std::set<std::string> distinct;
    for (const std::string& id : in.itemIds) distinct.insert(requireRentalItemServerId(id));
    if (distinct.empty()) throw StateError("Выберите хотя бы одну позицию проката для возврата.");
    // Ids are compared in the form requireRentalItemServerId returns. Choosing a, b, a leaves two
    // distinct ids out of three, and the refund is refused rather than quietly reduced.
    if (distinct.size() < in.itemIds.size()) throw StateError("Одна позиция проката выбрана для возврата дважды.");
    // The set hands the ids over sorted, so the order in which items were ticked does not change
    // the operation id.
    c.itemIds.assign(distinct.begin(), distinct.end());
    c.method = toLowerText(trimText(in.refundMethod));
    if (c.method != "cash" && c.method != "card" && c.method != "balance") {
        throw StateError("Способ возврата должен быть «наличные», «на карту» или «баланс».");
    }
    c.amount = in.refundAmount;
    if (!c.amount.isPositive()) throw StateError("Сумма возврата должна быть больше нуля.");
    c.resolution = normalizeDepositResolution(in.deposit);
    c.reason = trimmedOrNull(in.auditReason);
    // The length is counted in UTF-16 units, so 500 passes, 501 does not, and a character outside
    // the basic plane, such as most emoji, counts as two.
    if (c.reason && utf16Length(*c.reason) > 500) {
        throw StateError("Причина должна быть не длиннее 500 символов.");
    }
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.login, in.occurredAt, in.point, in.shift, store->clock());
    if (shift && !trimText(shift->local_shift_id.value_or(std::string())).empty()) {
        c.shiftId = trimText(*shift->local_shift_id);
    }
    // Only an administrator may refund without a shift.
    if (!c.shiftId && !isAdministratorLogin(in.login)) {
        throw StateError("Для возврата клиенту сначала откройте смену.");
    }
    c.employeeId = requireServerIdText(in.employee.local_ref.value_or(std::string()), "ответственного сотрудника");
    // Needs the sorted ids and the checked amount from above.
    c.operationId = rentalRefundOperationId(c.rentalId, in.rentalRevision, c.itemIds, c.amount);
    c.eventId = newBusinessOperationUuid();
    c.at = in.occurredAt.toUtc().toIso8601();
    // Built last, since it copies the ids, the time and the other fields set before it.
    c.payload = refundPayload(c);
    return c;
}

// Thrown inside the checking transaction so that it rolls back.
struct RentalRefundCheckPassed {};

}  // namespace

// Runs the whole refund and throws it away, so it refuses exactly where the build would on the
// same data. An already recorded refund passes.
void checkRentalRefundOperation(BusinessOperationStore* store, const RentalRefundInputs& inputs) {
    const RentalRefundCommand c = prepareRentalRefundCommand(store, inputs);
    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    // Only the marker is caught; a StateError from a failed check goes on to the caller.
    try {
        db->transaction([&] {
            applyRentalRefund(*store, *db, c);
            throw RentalRefundCheckPassed{};
        });
    } catch (const RentalRefundCheckPassed&) {
    }
}

// The inputs are taken by value, so they live in the coroutine as long as the command that points
// at them. A refusal is thrown before anything is committed.
QCoro::Task<std::string> buildRentalRefundOperation(BusinessOperationStore* store, RentalRefundInputs inputs) {
    const RentalRefundCommand c = prepareRentalRefundCommand(store, inputs);
    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    db->transaction([&] { applyRentalRefund(*store, *db, c); });
    co_return c.operationId;
}

}  // namespace nurv
