/*
 * Creates a rental in the local cache with its items, bikes, cash entries and deposit, and stages
 * the operation, or stores a contract intent if the client must sign first. The payload is built
 * before the transaction and is then the source for the intent, the rows and the staged operation.
 * Inside the transaction all bikes are checked before the first rental row is written. When the
 * client has signed, the caller comes again with the signed intent, and the rebuilt payload must
 * match the stored one.
 */
#include "rentals/operations/bodies/build_rental_create_operation.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "rentals/operations/bodies/record_rental_deposit.h"
#include "rentals/operations/bodies/rental_operation_idempotency.h"
#include "rentals/operations/bodies/rental_rows.h"
#include "rentals/operations/contracts/rental_contract_offer.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/record_cash_entries.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <chrono>
#include <memory>
#include <utility>

namespace nurv {

namespace {

const char* const kContractChanged = "Условия проката или подпись изменились. Нужна новая проверка договора.";
// One day in microseconds, 86,400,000,000. The LL suffix makes the product 64-bit; it does not fit
// into 32 bits.
constexpr std::int64_t kBuildRentalCreateOperationPartnerMinimumMicros = 24LL * 60 * 60 * 1000000;

// A missing value becomes an explicit null, so the key is still present and rentalRow can read it
// with at().
Json buildRentalCreateOperationOptionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Step 1 of a creation continued from a signed intent: the stored intent
// must still match the request and its signature.
void attachStoredSignedIntent(SqliteDatabase& tx, const std::string& actorId, const RentalContractIntent& signedIntent,
                              Json& payload) {
    // The search uses the actor as well as the intent id, so an intent stored for another user
    // counts as not found.
    const std::optional<Json> row =
        tx.queryOne("SELECT * FROM next_rental_contract_intents WHERE intent_id = ? AND actor_id = ? LIMIT 1",
                    {signedIntent.intent_id, actorId});
    if (!row) throw StateError("Сохранённая заявка договора не найдена.");
    const RentalContractIntent stored = rentalContractIntentFromRow(*row);
    // The new payload is priced against the stored one first, because the comparison below needs
    // it in its priced form.
    CategoryPricingOptions pricing;
    pricing.previousPayload = stored.payload;
    applyCategoryPricingToOperation(tx, payload, pricing);
    // The stored intent decides, not the one passed in: it must be signed or applied, belong to
    // this rental and kind, and have the same document hash. Payloads are encoded with sorted
    // keys, so key order does not matter but a changed price or time does. All failures give the
    // same message.
    const bool passes = stored.offer && isContractSignedOrApplied(*stored.offer) &&
                        stored.rental_id == jsonTextForm(payload.value("rental_id", Json())) &&
                        stored.kind == "rental_create" && signedIntent.offer &&
                        stored.offer->document_sha256 == signedIntent.offer->document_sha256 &&
                        encodeJsonWithSortedKeys(stored.payload) == encodeJsonWithSortedKeys(payload);
    if (!passes) throw StateError(kContractChanged);
    // These keys are added after the comparison, because with them the payload would no longer
    // equal the stored one.
    payload["partner_rental_contract"] = "partner_rentals.v1";
    payload["rental_contract"] = contractSummaryOfOffer(*stored.offer);
}

// The rental keeps the tariff type as given; category pricing may have
// replaced the payload's with a tariff id.
Json rentalRow(const Json& payload, const std::string& tariffType, const std::optional<Json>& promotion,
               const std::optional<Json>& deposit, const std::optional<RentalContractIntent>& signedIntent,
               const std::string& at) {
    // The keys are read with at(), so the payload must be complete before this is called; a
    // missing key throws instead of storing a gap.
    Json row = Json::object();
    row["id"] = payload.at("rental_id");
    row["point_id"] = payload.at("point_id");
    row["client_id"] = payload.at("client_id");
    row["employee_id"] = payload.at("employee_id");
    row["status"] = "active";
    row["tariff_type"] = tariffType;
    if (promotion) row["promotion"] = *promotion;
    if (signedIntent && signedIntent->offer) row["rental_contract"] = signedRentalContract(*signedIntent->offer);
    row["start_time"] = payload.at("start_time");
    row["planned_end_time"] = payload.at("planned_end_time");
    row["actual_end_time"] = nullptr;
    row["club_card_applied"] = payload.at("club_card_applied");
    row["total_amount"] = payload.at("total_amount");
    row["paid_amount"] = payload.at("paid_amount");
    row["paid_hours"] = payload.at("paid_hours");
    row["payment_method"] = payload.at("payment_method");
    row["payment_status"] = payload.at("payment_status");
    row["comment"] = payload.at("comment");
    // With a deposit the row starts as "held" and received at the time of creation; without one
    // the status is "none" and the amount is 0.0, not null.
    row["deposit_status"] = deposit ? "held" : "none";
    row["deposit_amount"] = deposit ? deposit->at("amount") : Json(0.0);
    row["deposit_method"] = deposit ? deposit->at("payment_method") : Json(nullptr);
    row["deposit_received_at"] = deposit ? Json(at) : Json(nullptr);
    row["deposit_resolved_at"] = nullptr;
    row["created_at"] = at;
    row["updated_at"] = at;
    row["revision"] = 1;
    return row;
}

// An empty intent stands for a created rental or a recognised repeat; a set one means that the
// signature is still due.
struct CreateOutcome {
    std::optional<RentalContractIntent> intent;
};

}  // namespace

QCoro::Task<std::string> buildRentalCreateOperation(BusinessOperationStore* store, RentalCreateInputs inputs) {
    co_await store->awaitPreOperationRefresh();
    const Clock& clock = store->clock();
    // The time is fixed once and used for the shift, the payload and the rows. It is part of the
    // payload as occurred_at, so a continuation after signing should pass the time of the first
    // attempt, not leave it to the clock.
    const Instant now = inputs.occurredAt.value_or(clock.now());
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(inputs.login, now, inputs.point, inputs.shift, clock);
    // Without a shift the creation goes through the check for administrators working without one;
    // both ways end in the same scope, whose shift_id may then be empty.
    const RentalCommandScope scope =
        shift ? checkRentalCommandScope(inputs.login, inputs.employee, inputs.point, *shift)
              : requireShiftlessAdministrator("create", inputs.login, inputs.shiftlessPermitted, inputs.employee,
                                              inputs.point);
    const std::string rentalId = requireServerUuid(std::optional<std::string>(inputs.rentalId), "rental");
    const std::string clientId = requireServerUuid(std::optional<std::string>(inputs.clientId), "client");
    const Json items = validateRentalItems(inputs.items);
    // The total is the sum of the validated item prices, not a figure handed in by the caller.
    const Money total = sumItemPrices(items);
    const double paidHours = requireNonNegativeHours("paid hours", inputs.paidHours);
    const std::optional<Json> deposit = rentalDepositInput(inputs.deposit);
    const std::string tariffType = trimText(inputs.tariffType);
    if (tariffType.empty()) throw StateError("Выберите тариф проката.");
    const Instant start = inputs.start.toUtc();
    const Instant plannedEnd = inputs.plannedEnd.toUtc();
    // Start and end are compared in UTC, and an end equal to the start is refused too.
    if (!(start < plannedEnd)) throw StateError("Плановое окончание проката должно быть позже его начала.");

    // The operation id is derived from the rental id, so a retry for the same rental gets the same
    // id and can be recognised as a repeat. The event id is new on each attempt.
    const std::string operationId = uuidFromSha256("rental-create:" + rentalId);
    const std::string eventId = newBusinessOperationUuid();
    const std::string at = now.toUtc().toIso8601();
    const Json cashEntries =
        buildRentalPositionLines(inputs.login, scope, inputs.cashEntries, "rental_create", now, operationId, rentalId);
    const RentalPaymentSummary payment = summarizeRentalPayments(cashEntries, std::nullopt, Money(), total);
    const std::string comment = trimText(inputs.comment);

    Json payload = Json::object();
    payload["id"] = operationId;
    payload["kind"] = "rental_create";
    // The odometer readings, the promotion and the deposit are left out when not given, while an
    // empty comment or payment method is written as null.
    if (inputs.odometerReadings) payload["odometer_readings"] = *inputs.odometerReadings;
    if (inputs.promotion) payload["promo_reservation_id"] = inputs.promotion->value("reservation_id", Json());
    payload["point_id"] = scope.point_id;
    payload["shift_id"] = buildRentalCreateOperationOptionalText(scope.shift_id);
    payload["employee_id"] = scope.employee_id;
    payload["occurred_at"] = at;
    payload["rental_id"] = rentalId;
    payload["client_id"] = clientId;
    payload["start_time"] = start.toIso8601();
    payload["planned_end_time"] = plannedEnd.toIso8601();
    payload["tariff_type"] = tariffType;
    payload["club_card_applied"] = inputs.clubCardApplied;
    payload["total_amount"] = moneyJsonReal(total);
    payload["paid_amount"] = moneyJsonReal(payment.paid_amount);
    payload["paid_hours"] = paidHours;
    payload["payment_method"] = buildRentalCreateOperationOptionalText(payment.payment_method);
    payload["payment_status"] = payment.payment_status;
    payload["comment"] = comment.empty() ? Json(nullptr) : Json(comment);
    payload["items"] = items;
    payload["cash_entries"] = cashEntries;
    if (deposit) payload["deposit"] = *deposit;

    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    const std::string actorId = store->currentActorId();
    // The lambda changes the outer payload through its reference capture, so the checks and writes
    // after the first step see the contract fields.
    const CreateOutcome outcome = db->transaction([&]() -> CreateOutcome {
        SqliteDatabase& tx = *db;
        // This must precede the repeat check, which is given the payload and has to see it in the
        // form that is staged at the end.
        if (inputs.signedIntent) attachStoredSignedIntent(tx, actorId, *inputs.signedIntent, payload);
        // A repeat returns an empty outcome before anything is written, and the caller still gets
        // the operation id. If the existence check for the rental came first, a retry would fail
        // on its own earlier result.
        if (requireUnusedRentalOperationId(tx, operationId, payload)) return {};
        requireEntityAbsent(tx, "rentals", rentalId);
        requireLiveEntityCacheRow(tx, "clients", clientId);
        requireUniqueCashOperationIds(tx, cashEntries);

        // bikeRows and bikePayloads follow the order of the payload's items; the write loop below
        // pairs them by index, so no item may be skipped here.
        std::vector<Json> bikeRows;
        std::vector<Json> bikePayloads;
        bool partnerEquipment = false;
        bool legacyPartnerCategory = false;
        std::vector<std::string> categories;
        for (const Json& item : payload.at("items")) {
            const std::string bikeId = jsonTextForm(item.at("bike_id"));
            Json row = requireLiveEntityCacheRow(tx, "bikes", bikeId);
            const Json bike = decodeEntityPayload(row);
            requireSamePoint(bike, scope.point_id, "bike " + bikeId);
            requireExpectedBikeRevision("rental creation", bikeId, item.value("bike_revision", Json()), bike, row);
            if (lowerTrimmedText(bike.value("status", Json())) != "available") {
                throw StateError("Bike " + bikeId + " is not available for rental.");
            }
            requireEntityAbsent(tx, "rental_items", jsonTextForm(item.at("item_id")));
            const std::string category = trimText(jsonTextForm(bike.value("category", Json())));
            // A bike without a category adds nothing to the lookup of contract rules.
            if (!category.empty()) categories.push_back(category);
            // A filled partner_id marks partner equipment. If its category is not an inventory
            // category id, the minimum rental time below applies as well.
            if (!trimText(jsonTextForm(bike.value("partner_id", Json()))).empty()) {
                partnerEquipment = true;
                if (!isInventoryCategoryId(category)) legacyPartnerCategory = true;
            }
            bikeRows.push_back(std::move(row));
            bikePayloads.push_back(bike);
        }

        const ContractCategoryRule rules = contractRulesForCategories(inputs.contractRules, categories);
        const bool signatureRequired = rules.requires_signature;
        // The handover is blocked only when a signature is required at all; the flag alone has no
        // effect.
        const bool blockHandover = signatureRequired && rules.block_handover_until_signed;
        const RentalContractIntent* signedIntent = inputs.signedIntent ? &*inputs.signedIntent : nullptr;
        // The rfind call with position 0 tests the beginning of the text:
        // "rental_document_registry.v1:abc" passes, while the same words further along in the text
        // do not.
        const bool registryTemplate = signedIntent && signedIntent->offer &&
                                      signedIntent->offer->document.is_object() &&
                                      jsonTextForm(signedIntent->offer->document.value("template_version", Json()))
                                              .rfind("rental_document_registry.v1:", 0) == 0;
        if (signatureRequired && signedIntent && !registryTemplate) {
            throw StateError("Для выбранной категории нужен договор по актуальным правилам. Подготовь новый QR.");
        }
        // A signature may be required by the category rules, or the contract may stand because a
        // signed offer exists and is either based on a registry template or covers partner
        // equipment.
        const bool contractNeeded =
            signatureRequired || (signedIntent && signedIntent->offer && (registryTemplate || partnerEquipment));
        // From 10:00 to 09:59 the next day is refused, and to 10:00 exactly is accepted.
        if (legacyPartnerCategory && plannedEnd.microsSinceEpoch() - start.microsSinceEpoch() <
                                         kBuildRentalCreateOperationPartnerMinimumMicros) {
            throw StateError("Партнёрская техника сдаётся минимум на 24 часа.");
        }
        if (contractNeeded) {
            const bool partnerLogin =
                inputs.login != nullptr && lowerTrimmedText(Json(inputs.login->role)) == "partner";
            if (actorId.empty() || partnerLogin)
                throw StateError("Для оформления договора нужен действующий сотрудник.");
            // Just the intent is stored at this point; the rental, bikes, cash and deposit wait
            // for the call that brings the signature. The payload goes in as it stands, since that
            // later call is compared with it.
            if (!signedIntent) {
                Json offerOptions = Json::object();
                if (inputs.promotion) offerOptions["promotion"] = *inputs.promotion;
                offerOptions["auto_show_qr"] = rules.auto_show_qr;
                offerOptions["block_handover_until_signed"] = blockHandover;
                offerOptions["requires_passport_scan"] = rules.requires_passport_scan;
                return CreateOutcome{upsertRentalContractIntent(tx, actorId, newBusinessOperationUuid(),
                                                                "rental_create", payload, offerOptions, rentalId, now)};
            }
        } else if (signedIntent) {
            // A signed contract that no longer applies stops the creation, so that the rental is
            // not stored without the contract the client signed.
            throw StateError("Условия договора больше не применяются к выбранной технике.");
        }

        // The writes start here, after every bike has passed its checks. The revision 1 given to
        // the upsert matches the one in the row.
        const Json rental = rentalRow(payload, tariffType, inputs.promotion, deposit, inputs.signedIntent, at);
        upsertProjectedEntityRow(store->entityCache(), tx, rentalId, "rentals", at, rental, scope.point_id, 1);
        std::size_t index = 0;
        for (const Json& item : payload.at("items")) {
            writeActiveRentalItem(store->entityCache(), tx, item, rentalId, payment, at, scope.point_id);
            markBikeRented(store->entityCache(), tx, bikeRows[index], bikePayloads[index],
                           jsonTextForm(item.at("bike_id")), at, scope.point_id);
            ++index;
        }
        recordCashEntries(store->entityCache(), tx, cashEntries, scope.point_id, at);
        // The deposit step is called with or without a deposit, as the optional value is passed
        // on. It gets the same operation id and time as the rest of the creation, with the
        // direction "receive".
        RentalDepositCash cash;
        cash.login = inputs.login;
        cash.clientId = clientId;
        cash.deposit = deposit;
        cash.employee = scope.employee;
        cash.employeeId = scope.employee_id;
        cash.direction = "receive";
        cash.occurredAt = at;
        cash.operationId = operationId;
        cash.pointId = scope.point_id;
        cash.rentalId = rentalId;
        cash.shiftId = scope.shift_id;
        recordRentalDeposit(store->entityCache(), tx, cash);
        store->stageBusinessOperation(tx, eventId, at, operationId, payload, scope.point_id);
        // The intent is marked as queued in the same transaction that stages the operation, so the
        // two change together.
        if (signedIntent) {
            tx.execute(
                "UPDATE next_rental_contract_intents SET state = ?, updated_at = ? WHERE intent_id = ? AND "
                "actor_id = ?",
                {"queued", at, signedIntent->intent_id, signedIntent->actor_id});
        }
        return {};
    });
    // Thrown after the transaction has returned, so the stored intent is not caught up in the
    // exception.
    if (outcome.intent) throw RentalOperationResult(*outcome.intent);
    co_return operationId;
}

}  // namespace nurv
