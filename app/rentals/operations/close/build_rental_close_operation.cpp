/*
 * Closes a rental in two stages. buildRentalCloseOperation first turns the inputs into a
 * RentalCloseCommand with its scope, ids, time, cash entries and payload fixed, then runs
 * applyRentalClose inside one database transaction. That step checks the command against the
 * stored rental, items and bikes, works out the payment, and either stores a contract intent or
 * writes the rows and stages the operation. Since id and time are chosen beforehand, the rows,
 * cash entries and staged operation agree on them. An intent travels back as a CloseOutcome and is
 * thrown after the transaction.
 */
#include "rentals/operations/close/build_rental_close_operation.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/bodies/change_requires_contract_signature.h"
#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"
#include "rentals/operations/bodies/record_rental_deposit.h"
#include "rentals/operations/bodies/rental_rows.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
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
#include "rentals/operations/update/prepare_rental_change_payload.h"
#include "rentals/operations/update/rental_change_payload_head.h"
#include "rentals/operations/update/require_active_rental_at_revision.h"
#include "session/records/role_words.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

namespace nurv {

namespace {

// inputs points at the coroutine's own parameter, so a command must not outlive that coroutine
// frame.
struct RentalCloseCommand {
    const RentalCloseInputs* inputs = nullptr;
    RentalCommandScope scope;
    Money itemsTotal;
    std::optional<double> paidHours;
    std::optional<std::string> debtReason;
    std::optional<std::string> priceReason;
    std::optional<Json> resolution;
    std::string operationId;
    std::string eventId;
    Instant now;
    std::string at;
    Json cashEntries;
    Json payload;
};

// An empty intent covers both a finished close and the early return after
// prepareRentalChangePayload.
struct CloseOutcome {
    std::optional<RentalContractIntent> intent;
};

// Gives JSON null for a missing text, so the key is still written and replaces an older value.
Json buildRentalCloseOperationOptionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Prices of earlier finished items stay on them and in the total when the
// rental has a signed contract or an item priced as an addition to another.
bool keepsAllFinishedPrices(const Json& rental, const std::vector<Json>& itemPayloads) {
    // A missing key reads as null here, so an absent contract and a stored null both fail the
    // object test.
    if (rental.value("rental_contract", Json()).is_object()) return true;
    for (const Json& item : itemPayloads) {
        const Json snapshot = item.value("pricing_snapshot", Json());
        // The object test has to come first, because value() throws on a Json that is not an
        // object.
        if (snapshot.is_object() && !snapshot.value("additional_for_item_id", Json()).is_null()) return true;
    }
    return false;
}

// Optional keys are added just when their value is given, so an absent key means "not stated" and
// not "cleared". The items passed in are the validated ones, and itemsTotal must be their sum.
Json closePayload(const RentalCloseCommand& c, const Json& items) {
    const RentalCloseInputs& in = *c.inputs;
    Json payload = rentalChangePayloadHead(c.operationId, "rental_close", in.odometerReadings, c.scope, c.at,
                                           in.rentalId, in.expectedRevision, c.itemsTotal);
    if (c.paidHours) payload["paid_hours"] = *c.paidHours;
    // Three cases: no comment leaves the key out, a comment with nothing left after trimming
    // writes null, and other text is written trimmed.
    if (in.comment) payload["comment"] = buildRentalCloseOperationOptionalText(trimmedOrNull(in.comment));
    if (in.debtMode) payload["debt_mode"] = true;
    if (c.debtReason) payload["debt_reason"] = *c.debtReason;
    if (c.priceReason) payload["price_adjustment_reason"] = *c.priceReason;
    payload["items"] = items;
    payload["cash_entries"] = c.cashEntries;
    if (c.resolution) payload["deposit_resolution"] = *c.resolution;
    return payload;
}

// Needs an open transaction on tx, since it spreads one close over several tables. The stored
// state is read and compared first, then the payment is settled, then the signature question is
// decided, and after that the rental, item, bike, cash and debt rows are written.
CloseOutcome applyRentalClose(BusinessOperationStore& store, SqliteDatabase& tx, const RentalCloseCommand& c) {
    const RentalCloseInputs& in = *c.inputs;
    EntityCacheStore& cache = store.entityCache();
    const RentalContractIntent* signedIntent = in.signedIntent ? &*in.signedIntent : nullptr;
    const std::string& pointId = c.scope.point_id;
    const std::string& at = c.at;
    // A working copy, because the command is const and the preparation step takes the payload by
    // reference. The items below are read from this copy.
    Json payload = c.payload;
    // On true the close ends here with an empty outcome: none of the row writes or the staging
    // below take place.
    if (prepareRentalChangePayload(store, tx, c.operationId, payload, signedIntent)) return {};

    const Json rentalRow = requireActiveRentalAtRevision(tx, in.rentalId, pointId, in.expectedRevision);
    const Json rental = decodeEntityPayload(rentalRow);
    requireDepositResolutionMatch(rental, c.resolution);

    const LiveRentalItemColumns live = loadLiveRentalItemsWithIds(tx, in.rentalId);
    const std::vector<Json>& liveRows = live.rows;
    const std::vector<Json>& livePayloads = live.payloads;
    // A returned item keeps its price and counts in the total: a partial
    // return keeps both, and zeroing them would refuse a rental paid up
    // front. Cancelled items count nothing; without a contract their price
    // is cleared.
    const bool keepAll = keepsAllFinishedPrices(rental, livePayloads);
    // Suppose the running items close at 500, a returned item keeps 200 and a cancelled one was
    // priced 150: retained is 200 and the new total 700. The loop visits running items too, whose
    // prices are already in itemsTotal, so the sum is right as long as retainedFinishedItemPrice
    // gives zero for them.
    Money retained;
    for (const Json& item : livePayloads) retained += retainedFinishedItemPrice(item);
    const Money newTotal = c.itemsTotal + retained;
    const Money storedTotal =
        requireNonNegativeMoneyAmount(rental.value("total_amount", Json()), "stored rental total");
    requirePriceReductionReason(c.priceReason, newTotal, storedTotal);
    const std::string clientId = requireServerUuid(rental.value("client_id", Json()), "client");
    requireLiveEntityCacheRow(tx, "clients", clientId);

    // Maps the id of a running item to its position in livePayloads. The same position is used in
    // liveRows, so the two vectors must stay parallel.
    std::map<std::string, std::size_t> activeIndex;
    for (std::size_t i = 0; i < livePayloads.size(); ++i) {
        if (isFinishedRentalStatus(livePayloads[i].value("status", Json()))) {
            // Called for its refusal alone: a finished item whose stored price fails the check
            // stops the close, and the returned amount is dropped.
            requireNonNegativeMoneyAmount(livePayloads[i].value("price", Json()), "prior closed rental item price");
        } else {
            activeIndex[livePayloads[i].at("id").get<std::string>()] = i;
        }
    }
    const Json& items = payload.at("items");
    // Equal size plus membership stands for equal sets, given that item ids do not repeat in the
    // payload. With A and B running, sending A fails on size (1 against 2), and sending A and C
    // fails because C is not in the map.
    bool complete = items.size() == activeIndex.size();
    for (const Json& item : items) complete = complete && activeIndex.contains(jsonTextForm(item.at("item_id")));
    if (!complete) throw StateError("Rental close must contain the complete active item set.");

    std::map<std::string, Json> bikeRows;
    for (const Json& item : items) {
        const std::string bikeId = jsonTextForm(item.at("bike_id"));
        // at() finds its key because the completeness check above has already passed.
        const Json& row = livePayloads[activeIndex.at(jsonTextForm(item.at("item_id")))];
        // The stored id is lowercased and trimmed but the payload's is compared as it stands, so
        // the payload must already carry that form.
        if (lowerTrimmedText(row.value("bike_id", Json())) != bikeId) {
            throw StateError("An existing rental item cannot change its bike.");
        }
        Json bikeRow = requireLiveEntityCacheRow(tx, "bikes", bikeId);
        requireSamePoint(decodeEntityPayload(bikeRow), pointId, "bike " + bikeId);
        // Keyed by bike id, so a bike shared by two items would still get one status update
        // further down.
        bikeRows[bikeId] = std::move(bikeRow);
    }

    requireUniqueCashOperationIds(tx, c.cashEntries);
    const Money storedPaid = requireNonNegativeMoneyAmount(rental.value("paid_amount", Json()), "paid amount");
    // Compares against the new total, not the stored one, so a price changed by this very close
    // counts in whether the rental is paid.
    const RentalPaymentSummary payment = summarizeRentalPayments(
        c.cashEntries, jsonTextForm(rental.value("payment_method", Json())), storedPaid, newTotal);
    const bool paid = payment.payment_status == "paid";
    // Together the next three checks leave two ways through: fully paid without debt mode, or
    // unpaid with an administrator login, debt mode and a reason. A debt reason sent with a paid
    // rental is tolerated as long as debt mode is off.
    if (!paid && !isAdministratorLogin(in.login)) {
        throw StateError("Сотрудник может закрыть только полностью оплаченный прокат.");
    }
    if (!paid && (!in.debtMode || !c.debtReason)) {
        throw StateError("Чтобы закрыть неоплаченный прокат, запишите долг и укажите причину.");
    }
    if (paid && in.debtMode) throw StateError("Прокат оплачен полностью: долг записывать не нужно.");

    const Json paymentMethod = buildRentalCloseOperationOptionalText(payment.payment_method);
    // The staged payload adds the payment result to the request. It must be filled before the
    // branch below, because the signature check, the stored intent and the queued operation all
    // use it.
    Json staged = payload;
    staged["paid_amount"] = moneyJsonReal(payment.paid_amount);
    staged["payment_status"] = payment.payment_status;
    staged["payment_method"] = paymentMethod;
    if (signedIntent) {
        attachSignedContractToPayload(store, tx, *signedIntent, staged);
    } else if (changeRequiresContractSignature(tx, rental, staged, liveRows, in.contractRules)) {
        // Returns before item, bike, cash or rental rows are touched, so the rental stays active
        // while the intent waits. The outcome is returned and not thrown, which lets the
        // transaction end normally with the intent in it.
        return {recordRentalChangeIntent(store, tx, in.login, "rental_close", staged, rental, in.rentalId, c.now)};
    }

    for (const Json& item : items) {
        const std::string itemId = jsonTextForm(item.at("item_id"));
        const std::size_t index = activeIndex.at(itemId);
        Json row = livePayloads[index];
        // The next revision builds on both the table row and its payload. Where maxRevision gives
        // 6, the item is written as 7, and the same number goes into the payload and the upsert
        // call.
        const std::int64_t revision = maxRevision(liveRows[index], row) + 1;
        row["price"] = item.at("price");
        // Without a new snapshot the item keeps the stored one, as row began as a copy of the
        // stored payload.
        if (item.contains("pricing_snapshot")) row["pricing_snapshot"] = item.at("pricing_snapshot");
        row["status"] = "completed";
        row["actual_end_time"] = at;
        // Method and status come from the rental's payment as a whole, so the items closed here
        // share the same two values.
        row["payment_method"] = paymentMethod;
        row["payment_status"] = payment.payment_status;
        row["updated_at"] = at;
        row["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, itemId, "rental_items", at, row, pointId, revision);
    }
    if (!keepAll) {
        for (std::size_t i = 0; i < livePayloads.size(); ++i) {
            Json row = livePayloads[i];
            if (!isCancelledRentalStatus(row.value("status", Json()))) continue;
            // A cancelled item already priced at zero is skipped, so its revision does not rise
            // without a change.
            if (!requireNonNegativeMoneyAmount(row.value("price", Json()), "prior closed rental item price")
                     .isPositive()) {
                continue;
            }
            const std::int64_t revision = maxRevision(liveRows[i], row) + 1;
            row["price"] = 0.0;
            row["updated_at"] = at;
            row["revision"] = revision;
            upsertProjectedEntityRow(cache, tx, row.at("id").get<std::string>(), "rental_items", at, row, pointId,
                                     revision);
        }
    }
    for (const auto& [bikeId, bikeRow] : bikeRows) {
        // A bike that is also out on another active rental keeps its status; marking it available
        // would offer it while it is still in use.
        if (isBikeInOtherActiveRental(tx, bikeId, in.rentalId)) continue;
        projectBikeStatus(cache, tx, bikeRow, bikeId, "available", pointId, at);
    }

    // The stored comment is the fallback for an absent comment, not for a blank one: a given
    // comment that trims to nothing clears the stored text.
    std::optional<std::string> comment = trimmedOrNull(
        in.comment ? in.comment : std::optional<std::string>(jsonTextForm(rental.value("comment", Json()))));
    // The reason is noted on the rental when the total really dropped. Given with an equal or
    // higher total, it stays in the payload but not in the comment.
    if (isRentalTotalReduced(newTotal, storedTotal) && c.priceReason) {
        comment = appendCommentLine(comment, "Price adjustment: " + *c.priceReason);
    }
    // The unpaid test is needed because a paid rental may still carry a debt reason, and that must
    // create neither a note nor a debt row.
    const bool debt = !paid && c.debtReason;
    if (debt) comment = appendCommentLine(comment, "Debt close: " + *c.debtReason);

    const std::int64_t revision = maxRevision(rentalRow, rental) + 1;
    // Starts from the stored rental, so fields not named below, such as the client and the deposit
    // amount, survive the upsert.
    Json updated = rental;
    if (signedIntent && signedIntent->offer) updated["rental_contract"] = signedRentalContract(*signedIntent->offer);
    updated["id"] = in.rentalId;
    updated["status"] = "completed";
    updated["actual_end_time"] = at;
    updated["total_amount"] = moneyJsonReal(newTotal);
    updated["paid_amount"] = moneyJsonReal(payment.paid_amount);
    updated["payment_status"] = payment.payment_status;
    updated["payment_method"] = paymentMethod;
    if (c.paidHours) updated["paid_hours"] = *c.paidHours;
    updated["comment"] = buildRentalCloseOperationOptionalText(comment);
    if (c.resolution) {
        // normalizeDepositResolution lets through just "return" and "forfeit", so the other branch
        // can only mean forfeit.
        updated["deposit_status"] = c.resolution->at("action") == "return" ? "returned" : "forfeited";
        updated["deposit_resolved_at"] = at;
    }
    updated["updated_at"] = at;
    updated["revision"] = revision;
    upsertProjectedEntityRow(cache, tx, in.rentalId, "rentals", at, updated, pointId, revision);

    recordCashEntries(cache, tx, c.cashEntries, pointId, at);
    RentalDepositCash cash;
    cash.login = in.login;
    cash.clientId = clientId;
    cash.employee = c.scope.employee;
    cash.employeeId = c.scope.employee_id;
    cash.occurredAt = at;
    cash.operationId = c.operationId;
    cash.pointId = pointId;
    cash.rentalId = in.rentalId;
    cash.shiftId = c.scope.shift_id;
    // Receives the rental as it was stored, not the updated copy, whose deposit status may already
    // have changed. Both deposit calls run even when there is no resolution.
    setResolvedRentalDeposit(cash, rental, c.resolution);
    recordRentalDeposit(cache, tx, cash);

    if (debt) {
        // The unpaid rest against the new total: 700 with 500 paid gives a debt of 200. Amount and
        // outstanding amount start out equal.
        const Money owed = newTotal - payment.paid_amount;
        Json row = Json::object();
        // Derived from the operation id, so the same operation id yields the same debt id again
        // instead of a second debt.
        row["id"] = deriveNameBasedUuid(c.operationId, "client-debt");
        row["client_id"] = clientId;
        row["point_id"] = pointId;
        row["employee_id"] = c.scope.employee_id;
        row["source_type"] = "rental_close";
        row["source_id"] = c.operationId;
        row["rental_id"] = in.rentalId;
        // One bike can be named just when a single item is closed; with two or more the field is
        // null.
        row["inventory_id"] = items.size() == 1 ? items.at(0).at("bike_id") : Json(nullptr);
        row["amount"] = moneyJsonReal(owed);
        row["outstanding_amount"] = moneyJsonReal(owed);
        row["reason"] = *c.debtReason;
        row["status"] = "open";
        row["occurred_at"] = at;
        row["revision"] = 1;
        upsertProjectedEntityRow(cache, tx, row.at("id").get<std::string>(), "client_debts", at, row, pointId, 1);
    }

    // Staged in the same transaction as the rows, so local state and the queued operation stand or
    // fall together. The event has its own id, separate from the operation's.
    store.stageBusinessOperation(tx, c.eventId, at, c.operationId, staged, pointId);
    if (signedIntent) markSignedIntentQueued(tx, *signedIntent, at);
    return {};
}

}  // namespace

// Takes the inputs by value, since a reference could dangle across the suspension below; store is
// a plain pointer and must outlive the coroutine.
QCoro::Task<std::string> buildRentalCloseOperation(BusinessOperationStore* store, RentalCloseInputs inputs) {
    co_await store->awaitPreOperationRefresh();
    const RentalCloseInputs& in = inputs;
    RentalCloseCommand c;
    c.inputs = &inputs;
    const Clock& clock = store->clock();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.login, in.occurredAt, in.point, in.shift, clock);
    // With a resolved shift the usual scope check applies. Without one the administrator flag
    // comes into play, and it is read nowhere else in this function.
    c.scope = shift ? checkRentalCommandScope(in.login, in.employee, in.point, *shift)
                    : closeWithoutShiftScope(in.login, in.administrator, in.employee, in.point);
    // Writes the normalised id back into inputs. Both in and c.inputs refer to that object, so the
    // later steps see this form of the id.
    inputs.rentalId = requireServerUuid(std::optional<std::string>(in.rentalId), "rental");
    requirePositiveExpectedRevision(in.expectedRevision);
    const Json items = validateRentalItems(in.items);
    c.itemsTotal = sumItemPrices(items);
    if (in.paidHours) c.paidHours = requireNonNegativeHours("paid hours", *in.paidHours);
    c.debtReason = trimmedOrNull(in.debtReason);
    c.priceReason = trimmedOrNull(in.priceAdjustmentReason);
    // Measured after trimming and in UTF-16 units, so a character outside the basic plane counts
    // as two; 500 units pass and 501 are refused.
    if (c.priceReason && utf16Length(*c.priceReason) > 500) {
        throw StateError("Причина изменения цены должна быть не длиннее 500 символов.");
    }
    c.resolution = normalizeDepositResolution(in.depositResolution);
    const Json signedId =
        in.signedIntent && in.signedIntent->payload.is_object() ? in.signedIntent->payload.value("id", Json()) : Json();
    // A signed close keeps the id from the signed payload, so that its cash entries and rows
    // belong to the operation the client signed. A null or missing id gets a fresh one.
    c.operationId = signedId.is_null() ? newBusinessOperationUuid() : jsonTextForm(signedId);
    c.eventId = newBusinessOperationUuid();
    c.now = in.occurredAt.toUtc();
    c.at = c.now.toIso8601();
    // Has to follow the scope, the time and the operation id, which go into the entries; the
    // payload after it then includes the result.
    c.cashEntries =
        buildRentalPositionLines(in.login, c.scope, in.cashEntries, "rental_close", c.now, c.operationId, in.rentalId);
    c.payload = closePayload(c, items);

    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    const CloseOutcome outcome = db->transaction([&]() -> CloseOutcome {
        CloseOutcome applied = applyRentalClose(*store, *db, c);
        // The older debt is settled in the same transaction, so a refusal there also undoes the
        // close. It is skipped when an intent was stored, as that close has not happened yet.
        if (!applied.intent && in.debtPayment) {
            ClientDebtPaymentInputs debt = *in.debtPayment;
            // Set on a copy because the inputs are read through a const reference; it ties the
            // debt payment to this close.
            debt.dependsOnOperationId = c.operationId;
            recordClientDebtPaymentIn(*store, *db, debt);
        }
        return applied;
    });
    // Thrown after the transaction has returned; thrown inside, it would take the stored intent
    // down with it.
    if (outcome.intent) throw RentalOperationResult(*outcome.intent);
    co_return c.operationId;
}

}  // namespace nurv
