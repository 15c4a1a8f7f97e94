/*
 * Builds and applies an edit of an active rental: its lines, bikes, times, price, comment and
 * payments. The coroutine first validates the inputs and gathers them in a command, then
 * applyRentalUpdate runs in one database transaction. There the change is checked against the
 * stored rows before the rental, item and bike rows are rewritten, and the operation is staged
 * beside them. A change that needs a new signature stops before those rewrites, leaves a contract
 * intent and reaches the caller as a thrown RentalOperationResult instead of an operation id.
 */
#include "rentals/operations/update/build_rental_update_operation.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/bodies/change_requires_contract_signature.h"
#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"
#include "rentals/operations/bodies/rental_rows.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/record_cash_entries.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_positive_expected_revision.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "rentals/operations/update/append_comment_line.h"
#include "rentals/operations/update/check_contract_extension.h"
#include "rentals/operations/update/correct_initial_payment_method.h"
#include "rentals/operations/update/prepare_rental_change_payload.h"
#include "rentals/operations/update/rental_change_payload_head.h"
#include "rentals/operations/update/require_active_rental_at_revision.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

namespace nurv {

namespace {

// Counted in UTF-16 units, so a character outside the basic plane uses two of the 500.
constexpr std::size_t kReasonLimit = 500;

// What the builder computed before the database is touched.
struct RentalUpdateCommand {
    // Borrowed from the coroutine's own parameter, so the command must not outlive that coroutine.
    const RentalUpdateInputs* inputs = nullptr;
    RentalCommandScope scope;
    // Covers just the lines sent with the request; an extension adds the finished lines later,
    // once the stored rows are loaded.
    Money itemsTotal;
    std::optional<double> paidHours;
    std::optional<std::string> tariffType;
    std::optional<std::string> priceReason;
    std::optional<std::string> auditReason;
    std::optional<std::string> correctionMethod;
    bool extension = false;
    std::optional<Instant> start;
    std::optional<Instant> plannedEnd;
    std::string operationId;
    std::string eventId;
    Instant now;
    std::string at;
    Json cashEntries;
    Json payload;
};

// Carries the intent out of the transaction as an ordinary return value. It is empty when the
// change was applied or needed no further work.
struct UpdateOutcome {
    std::optional<RentalContractIntent> intent;
};

// A blank reason becomes none, so later tests for a missing reason also catch one made of spaces.
std::optional<std::string> limitedReason(const std::optional<std::string>& text, const char* refusal) {
    std::optional<std::string> reason = trimmedOrNull(text);
    if (reason && utf16Length(*reason) > kReasonLimit) throw StateError(refusal);
    return reason;
}

Json buildRentalUpdateOperationOptionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Optional keys are written only for fields the request sets, so an absent key means "unchanged".
// The command must already hold its ids, times, totals and cash entries when this is called.
Json updatePayload(const RentalUpdateCommand& c, const Json& items) {
    const RentalUpdateInputs& in = *c.inputs;
    Json payload = rentalChangePayloadHead(c.operationId, "rental_update", in.odometerReadings, c.scope, c.at,
                                           in.rentalId, in.expectedRevision, c.itemsTotal);
    if (c.paidHours) payload["paid_hours"] = *c.paidHours;
    if (c.start) payload["start_time"] = c.start->toIso8601();
    if (c.plannedEnd) payload["planned_end_time"] = c.plannedEnd->toIso8601();
    if (c.tariffType) payload["tariff_type"] = *c.tariffType;
    if (in.clubCardApplied) payload["club_card_applied"] = *in.clubCardApplied;
    // A blank comment is sent as null, which clears the stored one, whereas leaving the comment
    // out of the request omits the key.
    if (in.comment) payload["comment"] = buildRentalUpdateOperationOptionalText(trimmedOrNull(in.comment));
    if (c.priceReason) payload["price_adjustment_reason"] = *c.priceReason;
    if (c.auditReason) payload["audit_reason"] = *c.auditReason;
    if (c.extension) {
        payload["contract_extension"] = Json::object({{"reason", trimText(*in.contractExtensionReason)}});
    }
    payload["items"] = items;
    payload["cash_entries"] = c.cashEntries;
    if (c.correctionMethod) {
        payload["initial_payment_method_correction"] = Json::object({{"payment_method", *c.correctionMethod}});
    }
    return payload;
}

std::optional<Instant> storedTime(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::optional<Instant> moment = Instant::parseIso8601(trimText(value.get<std::string>()));
    if (!moment) return std::nullopt;
    // Brought to UTC because the planned end it is compared with is in UTC as well.
    return moment->toUtc();
}

UpdateOutcome applyRentalUpdate(BusinessOperationStore& store, SqliteDatabase& tx, const RentalUpdateCommand& c) {
    const RentalUpdateInputs& in = *c.inputs;
    EntityCacheStore& cache = store.entityCache();
    const RentalContractIntent* signedIntent = in.signedIntent ? &*in.signedIntent : nullptr;
    const std::string& pointId = c.scope.point_id;
    const std::string& at = c.at;
    Json payload = c.payload;
    // When this returns true the function ends here without touching rows or staging anything
    // itself, and the builder still returns the operation id as a success.
    if (prepareRentalChangePayload(store, tx, c.operationId, payload, signedIntent)) return {};

    const Json rentalRow = requireActiveRentalAtRevision(tx, in.rentalId, pointId, in.expectedRevision);
    const Json rental = decodeEntityPayload(rentalRow);

    // A correction relabels money already paid, so it needs a positive paid amount, a known stored
    // method and a different new one. A rental stored as "cash" can be corrected to "card", but
    // not to "cash" again.
    if (c.correctionMethod) {
        if (!c.cashEntries.empty()) throw StateError("Initial payment correction cannot contain a new payment.");
        const Money storedPaid =
            requireNonNegativeMoneyAmount(rental.value("paid_amount", Json()), "stored paid amount");
        const std::string storedMethod = lowerTrimmedText(rental.value("payment_method", Json()));
        const bool known = storedMethod == "cash" || storedMethod == "card" || storedMethod == "transfer";
        if (!storedPaid.isPositive() || !known || storedMethod == *c.correctionMethod) {
            throw StateError("Для проката нет первоначальной оплаты, которую можно исправить.");
        }
    }

    const Money storedTotal =
        requireNonNegativeMoneyAmount(rental.value("total_amount", Json()), "stored rental total");
    const LiveRentalItemColumns live = loadLiveRentalItemsWithIds(tx, in.rentalId);
    const std::vector<Json>& liveRows = live.rows;
    const std::vector<Json>& livePayloads = live.payloads;
    Money returnedSum;
    // An extension's request total leaves out lines finished earlier, so their prices are added
    // back. With 1500 sent for active lines and 500 on a returned one, the new total is 2000.
    // Otherwise the sum stays zero.
    if (c.extension) {
        for (const Json& item : livePayloads) {
            if (isFinishedRentalStatus(item.value("status", Json()))) {
                returnedSum += requireNonNegativeMoneyAmount(item.value("price", Json()), "returned line price");
            }
        }
    }
    const Money newTotal = c.itemsTotal + returnedSum;
    // Compared with the stored total before any row changes, so a refused reduction leaves the
    // rental as it was.
    requirePriceReductionReason(c.priceReason, newTotal, storedTotal);
    const std::string clientId = requireServerUuid(rental.value("client_id", Json()), "client");
    requireLiveEntityCacheRow(tx, "clients", clientId);

    // Maps an item id to its position, which is valid in both liveRows and livePayloads because
    // the two are read in parallel. Finished lines are indexed too, so a request that names one is
    // recognised and refused below.
    std::map<std::string, std::size_t> liveIndex;
    std::vector<Json> activePayloads;
    std::set<std::string> keptBikes;
    for (std::size_t i = 0; i < liveRows.size(); ++i) {
        liveIndex[livePayloads[i].at("id").get<std::string>()] = i;
        if (isFinishedRentalStatus(livePayloads[i].value("status", Json()))) continue;
        activePayloads.push_back(livePayloads[i]);
        keptBikes.insert(lowerTrimmedText(livePayloads[i].value("bike_id", Json())));
    }
    std::set<std::string> newItemIds;
    std::set<std::string> newBikeIds;
    for (const Json& item : payload.at("items")) {
        newItemIds.insert(jsonTextForm(item.at("item_id")));
        newBikeIds.insert(jsonTextForm(item.at("bike_id")));
    }
    // Leaving an active line out of the request cancels it. If A and B are active and only A is
    // sent, an audit reason is required for B.
    for (const Json& active : activePayloads) {
        if (!newItemIds.contains(active.at("id").get<std::string>()) && !c.auditReason) {
            throw StateError("Укажите причину отмены части проката.");
        }
    }

    // The bike rows read during the checks are kept for the write pass below. All lines are
    // checked before the first line is written.
    std::map<std::string, Json> bikeRows;
    for (const Json& item : payload.at("items")) {
        const std::string itemId = jsonTextForm(item.at("item_id"));
        const std::string bikeId = jsonTextForm(item.at("bike_id"));
        const auto live = liveIndex.find(itemId);
        if (live != liveIndex.end()) {
            const Json& row = livePayloads[live->second];
            if (lowerTrimmedText(row.value("bike_id", Json())) != bikeId) {
                throw StateError("An existing rental item cannot change its bike.");
            }
            if (isFinishedRentalStatus(row.value("status", Json()))) {
                throw StateError("Завершённую позицию проката нельзя вернуть в работу.");
            }
        } else {
            // A new line may not take the id of a deleted item either, since the row write would
            // replace that record.
            requireEntityAbsent(tx, "rental_items", itemId);
        }
        Json bikeRow = requireLiveEntityCacheRow(tx, "bikes", bikeId);
        const Json bike = decodeEntityPayload(bikeRow);
        requireSamePoint(bike, pointId, "bike " + bikeId);
        // Only added lines state which bike revision they were based on; a line already in the
        // rental keeps its bike, so that check is skipped.
        if (live == liveIndex.end()) {
            requireExpectedBikeRevision("rental item addition", bikeId, item.value("bike_revision", Json()), bike,
                                        bikeRow);
        }
        if (isBikeInOtherActiveRental(tx, bikeId, in.rentalId)) {
            throw StateError("Этот велосипед уже выдан в другом активном прокате.");
        }
        // Bikes on this rental's active lines are normally already marked as rented, so demanding
        // "available" would refuse every ordinary edit. The exemption goes by bike, so a line may
        // also be replaced by a new one with the same bike.
        if (!keptBikes.contains(bikeId) && lowerTrimmedText(bike.value("status", Json())) != "available") {
            throw StateError("Bike " + bikeId + " is not available for rental.");
        }
        bikeRows[bikeId] = std::move(bikeRow);
    }

    requireUniqueCashOperationIds(tx, c.cashEntries);
    const Money storedPaid = requireNonNegativeMoneyAmount(rental.value("paid_amount", Json()), "paid amount");
    RentalPaymentSummary payment = summarizeRentalPayments(
        c.cashEntries, jsonTextForm(rental.value("payment_method", Json())), storedPaid, newTotal);
    // Set before the staged payload is built, so the operation, the item rows and the rental row
    // all carry the corrected method.
    if (c.correctionMethod) payment.payment_method = *c.correctionMethod;

    if (c.plannedEnd) {
        // A start sent with the change takes precedence over the stored one. An unreadable stored
        // start is refused, as is an end equal to the start.
        const std::optional<Instant> start = c.start ? c.start : storedTime(rental.value("start_time", Json()));
        if (!start || !(*start < *c.plannedEnd))
            throw StateError("Плановое окончание проката должно быть позже его начала.");
    }

    // The totals and payment state go into the staged copy before the contract steps, which
    // receive that copy. The line loops keep reading items from the payload.
    Json staged = payload;
    staged["total_amount"] = moneyJsonReal(newTotal);
    staged["paid_amount"] = moneyJsonReal(payment.paid_amount);
    staged["payment_status"] = payment.payment_status;
    staged["payment_method"] = buildRentalUpdateOperationOptionalText(payment.payment_method);
    // The order of the branches matters: a change that is already signed must not ask for a
    // signature again, and an extension goes through its own check instead. The last branch
    // returns before the row rewrites below, so an unsigned change leaves the rental, its items
    // and its bikes untouched.
    if (signedIntent) {
        attachSignedContractToPayload(store, tx, *signedIntent, staged);
    } else if (c.extension) {
        checkContractExtension(rental, activePayloads, staged);
    } else if (changeRequiresContractSignature(tx, rental, staged, liveRows, in.contractRules)) {
        return {recordRentalChangeIntent(store, tx, in.login, "rental_update", staged, rental, in.rentalId, c.now)};
    }

    const Json paymentMethod = buildRentalUpdateOperationOptionalText(payment.payment_method);
    for (const Json& item : payload.at("items")) {
        const std::string itemId = jsonTextForm(item.at("item_id"));
        const std::string bikeId = jsonTextForm(item.at("bike_id"));
        const auto live = liveIndex.find(itemId);
        if (live == liveIndex.end()) {
            writeActiveRentalItem(cache, tx, item, in.rentalId, payment, at, pointId);
        } else {
            // Starting from the stored payload keeps the fields this change does not mention. The
            // new revision goes into both the payload and the row, so the two agree; a missing
            // pricing_snapshot leaves the old one in place.
            Json row = livePayloads[live->second];
            const std::int64_t revision = maxRevision(liveRows[live->second], row) + 1;
            row["price"] = item.at("price");
            if (item.contains("pricing_snapshot")) row["pricing_snapshot"] = item.at("pricing_snapshot");
            row["status"] = "active";
            row["payment_method"] = paymentMethod;
            row["payment_status"] = payment.payment_status;
            row["updated_at"] = at;
            row["revision"] = revision;
            upsertProjectedEntityRow(cache, tx, itemId, "rental_items", at, row, pointId, revision);
        }
        // A bike already on an active line needs no status change, and skipping it avoids raising
        // its revision for nothing.
        if (!keptBikes.contains(bikeId))
            projectBikeStatus(cache, tx, bikeRows.at(bikeId), bikeId, "rented", pointId, at);
    }

    std::set<std::string> freed;
    for (std::size_t i = 0; i < liveRows.size(); ++i) {
        Json row = livePayloads[i];
        const std::string itemId = row.at("id").get<std::string>();
        // What remains after this test are active lines missing from the request, and these are
        // cancelled at the operation's own time.
        if (isFinishedRentalStatus(row.value("status", Json())) || newItemIds.contains(itemId)) continue;
        const std::int64_t revision = maxRevision(liveRows[i], row) + 1;
        row["status"] = "cancelled";
        row["actual_end_time"] = at;
        row["updated_at"] = at;
        row["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, itemId, "rental_items", at, row, pointId, revision);
        const std::string bikeId = jsonTextForm(row.value("bike_id", Json()));
        // A bike is released at most once, and only if no line of the new set uses it. When line A
        // with bike X is replaced by line B with bike X, A is cancelled and X stays rented. A bike
        // held by another active rental is left alone by the next test.
        if (newBikeIds.contains(lowerTrimmedText(Json(bikeId))) || !freed.insert(bikeId).second) continue;
        if (isBikeInOtherActiveRental(tx, bikeId, in.rentalId)) continue;
        projectBikeStatus(cache, tx, requireLiveEntityCacheRow(tx, "bikes", bikeId), bikeId, "available", pointId, at);
    }

    // A comment in the request replaces the stored one even when blank; the stored text is used
    // only when the request has none.
    std::optional<std::string> comment = trimmedOrNull(
        in.comment ? in.comment : std::optional<std::string>(jsonTextForm(rental.value("comment", Json()))));
    // A price cut from 2000 to 1500 adds the reason as a last line of the cached comment. The
    // staged operation does not get this line: it carries the reason in price_adjustment_reason.
    if (isRentalTotalReduced(newTotal, storedTotal) && c.priceReason) {
        comment = appendCommentLine(comment, "Price adjustment: " + *c.priceReason);
    }

    const std::int64_t revision = maxRevision(rentalRow, rental) + 1;
    // Copied from the stored rental so that fields outside this change survive the rewrite.
    Json updated = rental;
    if (signedIntent && signedIntent->offer) updated["rental_contract"] = signedRentalContract(*signedIntent->offer);
    updated["id"] = in.rentalId;
    updated["total_amount"] = moneyJsonReal(newTotal);
    updated["paid_amount"] = moneyJsonReal(payment.paid_amount);
    updated["payment_status"] = payment.payment_status;
    updated["payment_method"] = paymentMethod;
    if (c.paidHours) updated["paid_hours"] = *c.paidHours;
    if (c.start) updated["start_time"] = c.start->toIso8601();
    if (c.plannedEnd) updated["planned_end_time"] = c.plannedEnd->toIso8601();
    if (c.tariffType) updated["tariff_type"] = *c.tariffType;
    if (in.clubCardApplied) updated["club_card_applied"] = *in.clubCardApplied;
    updated["comment"] = buildRentalUpdateOperationOptionalText(comment);
    updated["updated_at"] = at;
    updated["revision"] = revision;
    upsertProjectedEntityRow(cache, tx, in.rentalId, "rentals", at, updated, pointId, revision);

    recordCashEntries(cache, tx, c.cashEntries, pointId, at);
    if (c.correctionMethod) {
        // Runs after the new totals are known and passes on the paid amount from the payment
        // summary. No new cash entries can exist here, as a correction combined with them was
        // refused above.
        correctInitialPaymentMethod(
            cache, tx, {c.operationId, at, *c.correctionMethod, in.rentalId, payment.paid_amount, &c.scope, in.login});
    }
    // Staged in the same transaction as the rows, so a failure here undoes the local change too.
    // The payload sent is the staged copy, including the totals and any attached contract.
    store.stageBusinessOperation(tx, c.eventId, at, c.operationId, staged, pointId);
    if (signedIntent) markSignedIntentQueued(tx, *signedIntent, at);
    return {};
}

}  // namespace

// The inputs are taken by value so that they live in the coroutine frame across the suspension
// below. The store is only pointed to and must stay alive until the task ends.
QCoro::Task<std::string> buildRentalUpdateOperation(BusinessOperationStore* store, RentalUpdateInputs inputs) {
    const RentalUpdateInputs& in = inputs;
    RentalUpdateCommand c;
    c.inputs = &inputs;
    c.extension = in.contractExtensionReason.has_value();
    if (c.extension) {
        const std::string reason = trimText(*in.contractExtensionReason);
        // An extension cannot be combined with a signed intent or a club card change, and unlike
        // the optional reasons its reason may not be blank. This is checked before the refresh is
        // awaited, so a malformed request fails without waiting.
        if (reason.empty() || utf16Length(reason) > kReasonLimit || in.signedIntent || in.clubCardApplied) {
            throw StateError("Продление меняет только окончание проката и требует основания.");
        }
    }
    co_await store->awaitPreOperationRefresh();
    const Clock& clock = store->clock();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.login, in.occurredAt, in.point, in.shift, clock);
    // With no shift resolved, the scope has to come from the administrator path, which receives
    // the administrator input as well.
    c.scope = shift ? checkRentalCommandScope(in.login, in.employee, in.point, *shift)
                    : requireShiftlessAdministrator("update", in.login, in.administrator, in.employee, in.point);
    const std::string rentalId = requireServerUuid(std::optional<std::string>(in.rentalId), "rental");
    // Written back into the inputs because the command points at them: the payload and the
    // transaction then both use the normalised id.
    inputs.rentalId = rentalId;
    requirePositiveExpectedRevision(in.expectedRevision);
    const Json items = validateRentalItems(in.items);
    c.itemsTotal = sumItemPrices(items);
    if (in.paidHours) c.paidHours = requireNonNegativeHours("paid hours", *in.paidHours);
    if (in.tariffType) {
        c.tariffType = trimText(*in.tariffType);
        if (c.tariffType->empty()) throw StateError("Выберите тариф проката.");
    }
    c.priceReason =
        limitedReason(in.priceAdjustmentReason, "Причина изменения цены должна быть не длиннее 500 символов.");
    c.auditReason = limitedReason(in.auditReason, "Причина должна быть не длиннее 500 символов.");
    if (in.initialPaymentMethod) c.correctionMethod = requireRentalPaymentMethodCode(*in.initialPaymentMethod);
    if (in.startTime) c.start = in.startTime->toUtc();
    if (in.plannedEndTime) c.plannedEnd = in.plannedEndTime->toUtc();

    // A signed intent brings its operation id along, so the signed change is staged under the same
    // id. The event id below is new on every call.
    const Json signedId =
        in.signedIntent && in.signedIntent->payload.is_object() ? in.signedIntent->payload.value("id", Json()) : Json();
    c.operationId = signedId.is_null() ? newBusinessOperationUuid() : jsonTextForm(signedId);
    c.eventId = newBusinessOperationUuid();
    // One moment is fixed for the whole change, so the rows, cash lines and staged operation carry
    // the same time. A time given by the caller wins over the clock.
    c.now = in.occurredAt.value_or(clock.now()).toUtc();
    c.at = c.now.toIso8601();
    c.cashEntries =
        buildRentalPositionLines(in.login, c.scope, in.cashEntries, "rental_update", c.now, c.operationId, rentalId);
    // Built last because it reads the ids, times, reasons and cash entries set on the command
    // above.
    c.payload = updatePayload(c, items);

    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    // A refusal thrown inside leaves through the transaction call, so the checks and writes
    // succeed or fail as one.
    const UpdateOutcome outcome = db->transaction([&]() -> UpdateOutcome { return applyRentalUpdate(*store, *db, c); });
    // Thrown only after the transaction has returned, so the exception cannot undo the intent
    // recorded inside it. Callers must treat this result as "signature needed", not as a failed
    // write.
    if (outcome.intent) throw RentalOperationResult(*outcome.intent);
    co_return c.operationId;
}

}  // namespace nurv
