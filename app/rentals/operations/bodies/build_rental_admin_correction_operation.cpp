/*
 * Changes an existing rental in the local cache and stages the matching operation, or stores a
 * contract intent when the client still has to sign. The coroutine waits for the refresh,
 * validates the command, checks the user's right and then runs correctRental inside one
 * transaction. That function first brings the payload to its final form, then looks for an earlier
 * run with the same operation id, then compares the command with the stored rows, and writes only
 * after that. An intent leaves the transaction as a return value and is thrown afterwards, so the
 * throw does not pass through the transaction that stored it.
 */
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_operation_reuse.h"
#include "core/errors/errors_revision.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/bodies/change_requires_contract_signature.h"
#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"
#include "rentals/operations/bodies/project_rental_admin_correction_money.h"
#include "rentals/operations/bodies/rental_rows.h"
#include "rentals/operations/contracts/rental_contract_offer.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace nurv {

namespace {

// Statuses are lowercased and trimmed before the lookup, so entries here must be in lower case. A
// rental whose status is in neither set cannot be corrected.
const std::set<std::string> kActiveRentalStatuses = {"active", "open"};
const std::set<std::string> kFinishedRentalStatuses = {"completed", "closed",    "done",
                                                       "finished",  "cancelled", "canceled"};

// An empty intent means the correction was written or had been written before; a set one means
// nothing but the intent was stored and the client must sign.
struct CorrectionOutcome {
    std::optional<RentalContractIntent> intent;
};

// Blank text and text that is not a valid ISO 8601 time both give nullopt, so a caller that must
// tell them apart has to look at the text itself.
std::optional<Instant> instantOf(const Json& value) {
    const std::string text = jsonTextForm(value);
    if (trimText(text).empty()) return std::nullopt;
    const std::optional<Instant> moment = Instant::parseIso8601(trimText(text));
    if (!moment) return std::nullopt;
    return moment->toUtc();
}

// Compares moments, not spelling: 12:00+03:00 and 09:00Z on the same day are equal. If neither
// side parses, the trimmed texts decide; if just one parses, the times differ.
bool sameEndTime(const Json& stored, const Json& wanted) {
    const std::optional<Instant> a = instantOf(stored);
    const std::optional<Instant> b = instantOf(wanted);
    if (!a || !b) return !a && !b && trimText(jsonTextForm(stored)) == trimText(jsonTextForm(wanted));
    return a->microsSinceEpoch() == b->microsSinceEpoch();
}

// Adds up the splits paid from the client's balance. Without such a split the result is zero,
// which lets the caller compare it directly with a composition that has no client_balance entry.
Money balanceOfSplits(const Json& splits) {
    Money sum;
    for (const Json& split : splits) {
        if (split.at("payment_method") == "client_balance") sum += Money::fromRoubles(split.at("amount").get<double>());
    }
    return sum;
}

// Builds the extra data stored beside a contract intent. It takes the payment composition as it
// was passed in, not the map used for the sum check, and client_id becomes null when the rental
// has none.
Json projectionOfCorrection(const RentalAdminCorrectionCommand& command, const Json& rental) {
    Json splits = Json::array();
    for (const PaymentMethodAmount& part : command.currentCompositionAsPassed) {
        splits.push_back(
            Json::object({{"payment_method", part.payment_method}, {"amount", moneyJsonReal(part.amount)}}));
    }
    return Json::object({{"current_payment_splits", splits}, {"client_id", rental.value("client_id", Json())}});
}

// Returns an empty outcome after a full write or a recognised repeat, and an intent when a
// signature is needed. Bike rows are written while later bikes are still being checked, so this
// must run inside a transaction: a refusal on the second bike comes after the first was already
// marked.
CorrectionOutcome correctRental(BusinessOperationStore& store, SqliteDatabase& tx,
                                const RentalAdminCorrectionCommand& command, const ContractRuleLookup* rules) {
    EntityCacheStore& cache = store.entityCache();
    Json payload = command.payload;
    const RentalContractIntent* signedIntent = command.signedIntent ? &*command.signedIntent : nullptr;
    const std::string& at = command.operationTimeText;
    const std::string& pointId = command.pointId;

    // Allocation-only payloads carry no items; the category check reads the
    // items of the full command.
    Json pricingPayload = payload;
    if (command.paymentAllocationOnly) pricingPayload["items"] = command.items;
    // Pricing runs in allocation-only mode too, for its checks, but its result is then dropped and
    // the payload stays without items. In the other mode the priced copy becomes the payload. A
    // signed intent hands in its own payload as the previous one.
    CategoryPricingOptions pricing;
    if (signedIntent) pricing.previousPayload = signedIntent->payload;
    applyCategoryPricingToOperation(tx, pricingPayload, pricing);
    if (!command.paymentAllocationOnly) payload = pricingPayload;
    // The promotion and the signed contract have to be in the payload before the repeat check
    // below, because that check compares the payload with the one staged by an earlier run.
    attachPromotionToOperation(tx, payload);
    if (signedIntent) attachSignedContractToPayload(store, tx, *signedIntent, payload);

    // This check comes before the revision check on purpose. If the first run moved the rental
    // from revision 7 to 8, a retry still expects 7 and would be refused as a conflict although
    // its work is done.
    const std::optional<Json> replay = tx.queryOne(
        "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? AND "
        "operation <> 'delete'",
        {command.operationId});
    if (replay) {
        // Both sides are encoded canonically, so the comparison is about content. The same id with
        // the same content ends quietly with no second write; the same id with other content is a
        // conflict.
        if (encodeJsonTextCanonical(entityPayloadOrRowFields(decodeEntityPayload(*replay))) !=
            encodeJsonTextCanonical(payload)) {
            throw RentalAdminCorrectionIdConflict();
        }
        return {};
    }

    const Json rentalRow = requireLiveEntityCacheRow(tx, "rentals", command.rentalId);
    const Json rental = decodeEntityPayload(rentalRow);
    requireSamePoint(rental, pointId, "rental " + command.rentalId);
    // The revision is the larger of the row's and the payload's. It must equal the expected one
    // exactly, so a command built on an older or newer state of the rental is refused before any
    // row is changed.
    const std::int64_t revision = maxRevision(rentalRow, rental);
    if (revision != command.expectedRevision) throw RentalRevisionConflict(command.expectedRevision, revision);

    const std::string status = lowerTrimmedText(rental.value("status", Json()));
    const bool active = kActiveRentalStatuses.contains(status);
    const bool finished = kFinishedRentalStatuses.contains(status);
    if (!active && !finished) throw StateError("Текущее состояние проката нельзя безопасно скорректировать.");
    // A finished rental is open to a super administrator, or to a command that just redistributes
    // the payment; the latter is held to unchanged items and sums further down.
    if (finished && !command.superAdmin && !command.paymentAllocationOnly) {
        throw StateError("Завершённый прокат может скорректировать только суперадминистратор.");
    }
    // The map holds pointers into command.items, which stays unchanged for the whole call.
    std::map<std::string, const Json*> wanted;
    bool anyActive = false;
    for (const Json& item : command.items) {
        wanted[item.at("item_id").get<std::string>()] = &item;
        if (item.at("status") == "active") anyActive = true;
    }
    // A correction cannot close or reopen a rental: an active one must keep at least one active
    // item and a finished one may have none.
    if (active && !anyActive) throw StateError("В действующем прокате должна остаться хотя бы одна активная позиция.");
    if (finished && anyActive) throw StateError("Закрытый прокат не может содержать активные позиции.");

    const std::vector<Json> liveRows = loadLiveRentalItemRows(tx, command.rentalId);
    // livePayloads runs parallel to liveRows by index, and liveById points into liveRows. Both
    // loops below rely on that, so the rows must not be reordered or added to after this point.
    std::map<std::string, const Json*> liveById;
    std::vector<Json> livePayloads;
    livePayloads.reserve(liveRows.size());
    for (const Json& row : liveRows) livePayloads.push_back(decodeEntityPayload(row));
    for (std::size_t i = 0; i < liveRows.size(); ++i) {
        const std::string id = jsonTextForm(liveRows[i].at("entity_id"));
        liveById[id] = &liveRows[i];
        // Leaving an item out is not a way to delete it. Each live row must come back in the
        // command, if need be with a finished status.
        if (!wanted.contains(id)) {
            throw StateError("Команда должна сохранить всю существующую историю позиций проката.");
        }
    }
    for (std::size_t i = 0; i < liveRows.size(); ++i) {
        const Json& item = *wanted.at(jsonTextForm(liveRows[i].at("entity_id")));
        // The stored bike id is lowercased and trimmed while the command's is taken as it is, so
        // the command must already carry the normal form. An item may go from active to finished,
        // but not back.
        if (lowerTrimmedText(livePayloads[i].value("bike_id", Json())) != item.at("bike_id").get<std::string>()) {
            throw StateError(
                "У существующей позиции нельзя заменить инвентарь. Завершите старую строку и добавьте новую.");
        }
        if (isFinishedRentalStatus(livePayloads[i].value("status", Json())) && item.at("status") == "active") {
            throw StateError("Завершённую позицию нельзя вернуть в активные.");
        }
    }
    // Ids that match no live row of this rental are new items, so they must not be in use already.
    for (const auto& entry : wanted) {
        if (!liveById.contains(entry.first)) requireEntityAbsent(tx, "rental_items", entry.first);
    }

    const Money storedTotal =
        requireNonNegativeMoneyAmount(rental.value("total_amount", Json()), "stored rental total");
    Money livePrices;
    for (const Json& item : livePayloads)
        livePrices += requireNonNegativeMoneyAmount(item.value("price", Json()), "item price");
    // Example: a stored total of 900 with item prices 500 and 300 gives 800, and the command is
    // refused unless it explicitly asks to normalize the old total.
    if (!command.normalizeLegacyTotal && storedTotal != livePrices) {
        throw StateError(
            "Старый итог проката не совпадает с историей позиций. Синхронизируйте данные или подтвердите нормализацию "
            "старого итога.");
    }
    const Money storedPaid =
        requireNonNegativeMoneyAmount(rental.value("paid_amount", Json()), "stored rental paid amount");
    // The payment composition the command started from must add up to the stored paid amount.
    // Otherwise the difference computed below would rest on sums the user did not see. Normalizing
    // the total does not lift this check.
    Money currentSum;
    for (const auto& entry : command.currentComposition) currentSum += entry.second;
    if (currentSum != storedPaid) {
        throw StateError(
            "Текущий состав оплаты не совпадает с полем «Оплачено». Синхронизируйте прокат и повторите сохранение.");
    }

    // Redistribution may move money between the other methods, but not to or from the client's
    // balance: of 1000 paid with 300 from the balance, the 300 must stay. Every live row is
    // already known to be in the command, so an equal item count rules out new items.
    if (command.paymentAllocationOnly) {
        const auto currentBalance = command.currentComposition.find("client_balance");
        const Money balanceBefore =
            currentBalance == command.currentComposition.end() ? Money() : currentBalance->second;
        if (command.totalAmount != storedTotal || command.paidAmount != storedPaid ||
            balanceOfSplits(command.splits) != balanceBefore || liveRows.size() != command.items.size()) {
            throw StateError("При распределении оплаты нельзя менять сумму, баланс клиента или позиции проката.");
        }
        // Prices are compared as Money and end times as moments, so a different notation of the
        // same value does not count as a change.
        for (std::size_t i = 0; i < liveRows.size(); ++i) {
            const Json& item = *wanted.at(jsonTextForm(liveRows[i].at("entity_id")));
            if (lowerTrimmedText(livePayloads[i].value("status", Json())) != item.at("status").get<std::string>() ||
                Money::fromRoubles(toDoubleLenient(livePayloads[i].value("price", Json()))) !=
                    Money::fromRoubles(toDoubleLenient(item.at("price"))) ||
                !sameEndTime(livePayloads[i].value("actual_end_time", Json()), item.value("actual_end_time", Json()))) {
                throw StateError("Распределение оплаты должно сохранить историю проката.");
            }
        }
    }

    RentalAdminCorrectionMoney money;
    money.storedPaidAmount = storedPaid;
    // The sign of the difference selects the kind. With 1000 stored and 800 wanted, the delta is
    // -200, the kind is Refund and adjustmentAmount is 200, since the amount is kept without a
    // sign.
    money.paidDelta = command.paidAmount - storedPaid;
    if (money.paidDelta.isPositive()) {
        money.adjustment = RentalAdjustmentKind::Surcharge;
    } else if (money.paidDelta.isNegative()) {
        money.adjustment = RentalAdjustmentKind::Refund;
    }
    money.adjustmentAmount = money.adjustment == RentalAdjustmentKind::None ? Money()
                             : money.paidDelta.isNegative()                 ? -money.paidDelta
                                                                            : money.paidDelta;
    // A method is required exactly when the paid amount changes; giving one without a change is
    // refused as well.
    if (money.adjustment != RentalAdjustmentKind::None && !command.adjustmentMethod) {
        throw StateError(money.adjustment == RentalAdjustmentKind::Refund ? "Выберите фактический способ возврата."
                                                                          : "Выберите фактический способ доплаты.");
    }
    if (money.adjustment == RentalAdjustmentKind::None && command.adjustmentMethod) {
        throw StateError("Способ возврата или доплаты не нужен, потому что оплаченная сумма не меняется.");
    }

    // Zero paid is "unpaid" even when the total is zero too. A positive amount equal to the total
    // is "paid", and any other positive amount is "partial".
    const bool unpaid = !command.paidAmount.isPositive();
    const std::string paymentStatus =
        unpaid ? "unpaid" : (command.paidAmount != command.totalAmount ? "partial" : "paid");
    Json paymentMethod = nullptr;
    // A single split gives its own method and several give "mixed"; an unpaid rental stores null.
    if (!unpaid) {
        paymentMethod = command.splits.size() == 1 ? command.splits.at(0).at("payment_method") : Json("mixed");
    }

    // The decision falls before the first bike, item or rental write, so a correction waiting for
    // a signature leaves those rows untouched. A command that already brings a signed intent skips
    // this step, otherwise it would ask for a signature again.
    if (!command.paymentAllocationOnly && !signedIntent &&
        changeRequiresContractSignature(tx, rental, payload, liveRows, rules)) {
        const std::string actorId = trimText(store.currentActorId());
        const bool partner = command.actor != nullptr && lowerTrimmedRole(command.actor->role) == "partner";
        if (actorId.empty() || partner) throw StateError("Для договора нужен действующий сотрудник.");
        return {upsertRentalContractIntent(tx, actorId, newBusinessOperationUuid(), "rental_admin_correction", payload,
                                           projectionOfCorrection(command, rental), command.rentalId,
                                           command.operationTime)};
    }

    // Bikes this rental already holds. They are expected to be marked as rented, so the
    // availability check below must skip them. This also lets one command finish an old item and
    // add a new one for the same bike.
    std::set<std::string> held;
    for (const Json& item : livePayloads) {
        if (!isFinishedRentalStatus(item.value("status", Json())))
            held.insert(lowerTrimmedText(item.value("bike_id", Json())));
    }
    std::set<std::string> wantedBikes;
    for (const Json& item : command.items) {
        if (item.at("status") == "active") wantedBikes.insert(item.at("bike_id").get<std::string>());
    }
    for (const Json& item : command.items) {
        if (item.at("status") != "active") continue;
        const std::string bikeId = item.at("bike_id").get<std::string>();
        if (held.contains(bikeId)) continue;
        const Json bikeRow = requireLiveEntityCacheRow(tx, "bikes", bikeId);
        const Json bike = decodeEntityPayload(bikeRow);
        requireSamePoint(bike, pointId, "bike " + bikeId);
        requireExpectedBikeRevision("rental administrative correction", bikeId, item.value("bike_revision", Json()),
                                    bike, bikeRow);
        // The bike's own status is not enough here: the rentals are asked as well, and both must
        // show the bike as free.
        if (isBikeInOtherActiveRental(tx, bikeId, command.rentalId)) {
            throw StateError("Инвентарь уже используется в другом прокате.");
        }
        const std::string bikeStatus = lowerTrimmedText(bike.value("status", Json()));
        if (bikeStatus != "available" && bikeStatus != "free") {
            std::string name = trimText(jsonTextForm(bike.value("name", Json())));
            if (name.empty()) name = bikeId;
            throw StateError("Инвентарь «" + name + "» сейчас недоступен для проката.");
        }
        projectBikeStatus(cache, tx, bikeRow, bikeId, "rented", pointId, at);
    }
    // Example: the rental held A and B and the command wants B and C. The loop above marks C as
    // rented, this one returns A, and B is left alone. The set keeps a bike listed in two items
    // from being returned twice, and a bike used by another active rental keeps its status.
    std::set<std::string> freed;
    for (const Json& item : livePayloads) {
        if (isFinishedRentalStatus(item.value("status", Json()))) continue;
        const std::string bikeId = lowerTrimmedText(item.value("bike_id", Json()));
        if (wantedBikes.contains(bikeId) || !freed.insert(bikeId).second) continue;
        if (!isBikeInOtherActiveRental(tx, bikeId, command.rentalId)) {
            projectBikeStatus(cache, tx, requireLiveEntityCacheRow(tx, "bikes", bikeId), bikeId, "available", pointId,
                              at);
        }
    }

    // The allocation-only payload has no items, so they come from the command. Otherwise the
    // payload's items are used, because pricing may have changed them.
    const Json& payloadItems = command.paymentAllocationOnly ? command.items : payload.at("items");
    for (const Json& item : payloadItems) {
        const std::string itemId = item.at("item_id").get<std::string>();
        const auto live = liveById.find(itemId);
        // A live item starts from its stored payload, so fields not set below survive. Its
        // revision is one above the larger of the two stored: 4 and 5 give 6. A new item starts at
        // 1.
        Json row = live == liveById.end() ? Json::object() : decodeEntityPayload(*live->second);
        const std::int64_t itemRevision = live == liveById.end()
                                              ? 1
                                              : std::max(toIntLenient(live->second->value("revision", Json())),
                                                         toIntLenient(row.value("revision", Json()))) +
                                                    1;
        row["id"] = itemId;
        row["rental_id"] = command.rentalId;
        row["bike_id"] = item.at("bike_id");
        row["price"] = item.at("price");
        if (item.contains("pricing_snapshot")) row["pricing_snapshot"] = item.at("pricing_snapshot");
        row["status"] = item.at("status");
        // An item without an end time gets null here, which clears a stored one. The payment
        // status and method below belong to the whole rental and are copied to each item, finished
        // ones included.
        row["actual_end_time"] = item.value("actual_end_time", Json());
        row["payment_status"] = paymentStatus;
        row["payment_method"] = paymentMethod;
        row["updated_at"] = at;
        row["revision"] = itemRevision;
        upsertProjectedEntityRow(cache, tx, itemId, "rental_items", at, row, pointId, itemRevision);
    }

    // Starts from the stored rental; optional command fields that are not set leave the stored
    // value as it is.
    Json updated = rental;
    if (signedIntent && signedIntent->offer) updated["rental_contract"] = signedRentalContract(*signedIntent->offer);
    updated["id"] = command.rentalId;
    if (command.targetEmployeeId) updated["employee_id"] = *command.targetEmployeeId;
    if (command.startTime) updated["start_time"] = *command.startTime;
    if (command.plannedEndTime) updated["planned_end_time"] = *command.plannedEndTime;
    if (command.actualEndTime) updated["actual_end_time"] = *command.actualEndTime;
    // The command's value decides whether the field is written, but the payload's is preferred,
    // since pricing may have replaced it.
    if (command.paidHours) updated["paid_hours"] = payload.value("paid_hours", Json(*command.paidHours));
    if (command.tariffType) updated["tariff_type"] = *command.tariffType;
    if (command.clubCardApplied) updated["club_card_applied"] = *command.clubCardApplied;
    if (command.comment) updated["comment"] = *command.comment;
    updated["total_amount"] = moneyJsonReal(command.totalAmount);
    updated["paid_amount"] = moneyJsonReal(command.paidAmount);
    updated["payment_status"] = paymentStatus;
    updated["payment_method"] = paymentMethod;
    if (command.deposit) {
        const Json& deposit = *command.deposit;
        updated["deposit_status"] = deposit.at("status");
        updated["deposit_amount"] = deposit.at("amount");
        updated["deposit_method"] = deposit.at("receive_payment_method");
        updated["deposit_receive_payment_method"] = deposit.at("receive_payment_method");
        updated["deposit_settlement_payment_method"] = deposit.at("settlement_payment_method");
        updated["deposit_received_at"] = deposit.at("received_at");
        updated["deposit_resolved_at"] = deposit.at("resolved_at");
    }
    updated["updated_at"] = at;
    updated["revision"] = revision + 1;
    upsertProjectedEntityRow(cache, tx, command.rentalId, "rentals", at, updated, pointId, revision + 1);

    // The money step receives the rental as it was before the correction, not the updated copy.
    projectRentalAdminCorrectionMoney(cache, tx, command, rental, money);
    store.stageBusinessOperation(tx, newBusinessOperationUuid(), at, command.operationId, payload, pointId);
    // The signed intent is marked as queued in the same transaction as the correction, so it does
    // not change state unless the rows are written too.
    if (signedIntent) {
        tx.execute(
            "UPDATE next_rental_contract_intents SET state = ?, updated_at = ? WHERE intent_id = ? AND actor_id = ?",
            {"queued", at, signedIntent->intent_id, signedIntent->actor_id});
    }
    return {};
}

}  // namespace

// No login means no right. Administrators pass without a look at their section permissions; anyone
// else needs an entry for the rental section with the edit flag set.
bool mayCorrectRentals(const LoginRecord* login) {
    if (login == nullptr) return false;
    if (isAdministratorLogin(login)) return true;
    const std::optional<SectionPermission> rights = parseSectionPermissions(login->permissions).find("rental");
    return rights && rights->edit;
}

QCoro::Task<RentalAdminCorrectionResult> buildRentalAdminCorrectionOperation(BusinessOperationStore* store,
                                                                             RentalAdminCorrectionInputs inputs) {
    // The inputs are taken by value because the coroutine may be suspended here and the caller's
    // object could be gone when it resumes. The store is a plain pointer and must outlive the
    // call.
    co_await store->awaitPreOperationRefresh();
    const RentalAdminCorrectionCommand command = validateRentalAdminCorrection(inputs, store->clock());
    // The right is checked after the command has been validated and before the database is opened.
    if (!mayCorrectRentals(inputs.actor)) {
        throw StateError("Корректировка проката доступна администратору или сотруднику с правом изменения прокатов.");
    }
    const ContractRuleLookup* rules = inputs.contractRules;
    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    const CorrectionOutcome outcome =
        db->transaction([&]() -> CorrectionOutcome { return correctRental(*store, *db, command, rules); });
    if (outcome.intent) throw RentalOperationResult(*outcome.intent);
    co_return RentalAdminCorrectionResult{command.operationId};
}

}  // namespace nurv
