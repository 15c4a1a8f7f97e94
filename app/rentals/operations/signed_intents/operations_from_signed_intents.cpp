#include "rentals/operations/signed_intents/operations_from_signed_intents.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"
#include "rentals/operations/bodies/build_booking_activate_operation.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"
#include "rentals/operations/bodies/build_rental_create_operation.h"
#include "rentals/operations/close/build_rental_close_operation.h"
#include "rentals/operations/signed_intents/signed_intent_entries.h"
#include "rentals/operations/update/build_rental_update_operation.h"
#include "session/records/role_words.h"

#include <utility>
#include <vector>

namespace nurv {

namespace {

struct IntentMessages {
    const char* unavailable;
    const char* contextChanged;
};

const IntentMessages kCreateMessages{"Подписанная заявка этого сотрудника не найдена.",
                                     "Контекст сотрудника, точки или смены изменился."};
const IntentMessages kBookingMessages{"Подписанная заявка брони недоступна.", "Контекст выдачи брони изменился."};
const IntentMessages kCorrectionMessages{"Подписанная корректировка недоступна в текущем контексте.",
                                         "Подписанная корректировка недоступна в текущем контексте."};
const IntentMessages kChangeMessages{"Подписанная заявка недоступна в текущем контексте.",
                                     "Подписанная заявка недоступна в текущем контексте."};

bool sameOptionalText(const Json& stored, const std::optional<std::string>& current) {
    if (stored.is_null()) return !current.has_value();
    return current && jsonTextForm(stored) == *current;
}

// Checks 1 to 3: the kind, a signed offer and the actor.
void requireSignedIntentOfActor(const BusinessOperationStore& store, const RentalContractIntent& intent,
                                std::initializer_list<const char*> kinds, const IntentMessages& messages) {
    bool kindMatches = false;
    for (const char* kind : kinds) kindMatches = kindMatches || intent.kind == kind;
    if (!kindMatches || !intent.offer || !isContractSignedOrApplied(*intent.offer) ||
        intent.actor_id != trimText(store.currentActorId())) {
        throw StateError(messages.unavailable);
    }
}

// Check 4: the point, employee and shift the payload was built for.
void requireSameContext(const RentalContractIntent& intent, const RentalPoint& point, const EmployeeRecord& employee,
                        const std::optional<EmployeeShiftRecord>& shift, const IntentMessages& messages) {
    const Json& payload = intent.payload;
    const Json shiftId = payload.is_object() ? payload.value("shift_id", Json()) : Json();
    const std::optional<std::string> currentShift = shift ? shift->local_shift_id : std::nullopt;
    const bool same =
        payload.is_object() && sameOptionalText(payload.value("point_id", Json()), point.external_id) &&
        sameOptionalText(payload.value("employee_id", Json()), employee.local_ref) &&
        (shiftId.is_null() ? !currentShift.has_value() : currentShift && jsonTextForm(shiftId) == *currentShift);
    if (!same) throw StateError(messages.contextChanged);
}

std::optional<Json> projectionPromotion(const RentalContractIntent& intent) {
    if (!intent.projection.is_object()) return std::nullopt;
    const Json promotion = intent.projection.value("promotion", Json());
    if (!promotion.is_object()) return std::nullopt;
    return promotion;
}

// A stored comment key (null for a blank comment) came from a comment input;
// passing it on as text rebuilds the same key.
std::optional<std::string> commentOf(const Json& payload) {
    if (!payload.contains("comment")) return std::nullopt;
    return payloadTextOrNone(payload, "comment").value_or(std::string());
}

std::optional<Json> odometerReadingsOf(const Json& payload) {
    if (!payload.contains("odometer_readings")) return std::nullopt;
    return payloadList(payload, "odometer_readings");
}

}  // namespace

QCoro::Task<std::string> createRentalFromSignedIntent(BusinessOperationStore* store, const LoginRecord* login,
                                                      bool administrator, EmployeeRecord employee,
                                                      RentalContractIntent intent, RentalPoint point,
                                                      std::optional<EmployeeShiftRecord> shift,
                                                      const ContractRuleLookup* rules) {
    requireSignedIntentOfActor(*store, intent, {"rental_create"}, kCreateMessages);
    requireSameContext(intent, point, employee, shift, kCreateMessages);
    const Json& payload = intent.payload;
    RentalCreateInputs in;
    in.login = login;
    in.shiftlessPermitted = administrator;
    in.rentalId = intent.rental_id;
    in.clientId = payloadText(payload, "client_id");
    in.start = payloadStrictTime(payload, "start_time");
    in.plannedEnd = payloadStrictTime(payload, "planned_end_time");
    in.tariffType = payloadText(payload, "tariff_type");
    in.paidHours = toDoubleLenient(payload.value("paid_hours", Json()));
    in.items = itemPriceLinesFromPayload(payload);
    in.cashEntries = cashEntriesFromPayload(payload, "Rental", false);
    const Json deposit = payload.value("deposit", Json());
    if (!deposit.is_null()) {
        const Json object = decodeServerJsonObject(deposit);
        in.deposit = RentalDepositInput{payloadMoney(object, "amount"), payloadText(object, "payment_method")};
    }
    in.clubCardApplied = payloadFlagOrNone(payload, "club_card_applied").value_or(false);
    in.comment = payloadTextOrNone(payload, "comment").value_or(std::string());
    in.occurredAt = payloadStrictTime(payload, "occurred_at");
    in.promotion = projectionPromotion(intent);
    in.odometerReadings = odometerReadingsOf(payload);
    in.employee = std::move(employee);
    in.point = std::move(point);
    in.shift = std::move(shift);
    in.signedIntent = std::move(intent);
    in.contractRules = rules;
    co_return co_await buildRentalCreateOperation(store, std::move(in));
}

QCoro::Task<std::string> activateBookingFromSignedIntent(BusinessOperationStore* store, const LoginRecord* login,
                                                         BookingRecord booking, EmployeeRecord employee,
                                                         RentalContractIntent intent, RentalPoint point,
                                                         std::optional<EmployeeShiftRecord> shift,
                                                         const ContractRuleLookup* rules) {
    requireSignedIntentOfActor(*store, intent, {"booking_activate"}, kBookingMessages);
    const Json& payload = intent.payload;
    if (!payload.is_object() || !sameOptionalText(payload.value("booking_id", Json()), booking.local_booking_id)) {
        throw StateError(kBookingMessages.contextChanged);
    }
    requireSameContext(intent, point, employee, shift, kBookingMessages);
    BookingActivateInputs in;
    in.operationId = payloadText(payload, "id");
    in.tariffWord = payloadText(payload, "tariff_type");
    in.occurredAt = payloadStrictTime(payload, "occurred_at");
    in.plannedEnd = payloadStrictTime(payload, "planned_end_time");
    in.total = payloadMoney(payload, "total_amount");
    for (const Json& entry : payloadList(payload, "items")) {
        const Json item = decodeServerJsonObject(entry);
        const std::string bikeId = payloadText(item, "bike_id");
        in.selectedBikeIds.push_back(bikeId);
        in.expectedRevisions[bikeId] = payloadInteger(item, "bike_revision");
    }
    in.cashEntries = cashEntriesFromPayload(payload, "", true);
    in.promotion = projectionPromotion(intent);
    in.odometerReadings = odometerReadingsOf(payload);
    in.login = login;
    in.booking = std::move(booking);
    in.employee = std::move(employee);
    in.point = std::move(point);
    in.shift = std::move(shift);
    in.signedIntent = std::move(intent);
    in.contractRules = rules;
    const BookingActivationResult result = co_await buildBookingActivateOperation(store, std::move(in));
    co_return result.operationId;
}

QCoro::Task<std::string> correctRentalFromSignedIntent(BusinessOperationStore* store, const LoginRecord* login,
                                                       EmployeeRecord employee, RentalContractIntent intent,
                                                       RentalPoint point, std::optional<EmployeeShiftRecord> shift) {
    requireSignedIntentOfActor(*store, intent, {"rental_admin_correction"}, kCorrectionMessages);
    requireSameContext(intent, point, employee, shift, kCorrectionMessages);
    const Json& payload = intent.payload;
    RentalAdminCorrectionInputs in;
    in.actor = login;
    in.operationId = payloadText(payload, "id");
    in.rentalId = intent.rental_id;
    in.expectedRevision = payloadInteger(payload, "expected_revision");
    for (const Json& entry : payloadList(payload, "items")) in.items.push_back(itemStateFromPayload(entry));
    in.totalAmount = payloadMoney(payload, "total_amount");
    in.paidAmount = payloadMoney(payload, "paid_amount");
    const Json projection = intent.projection.is_object() ? intent.projection : Json::object();
    for (const Json& entry : payloadList(projection, "current_payment_splits", true)) {
        in.currentComposition.push_back(paymentSplitFromPayload(entry));
    }
    for (const Json& entry : payloadList(payload, "payment_splits", true)) {
        in.newComposition.push_back(paymentSplitFromPayload(entry));
    }
    in.reason = payloadText(payload, "reason");
    in.adjustmentPaymentMethod = payloadTextOrNone(payload, "adjustment_payment_method");
    in.targetEmployeeId = payloadTextOrNone(payload, "target_employee_id");
    in.startTime = payloadTimeOrNone(payload, "start_time");
    in.plannedEndTime = payloadTimeOrNone(payload, "planned_end_time");
    in.actualEndTime = payloadTimeOrNone(payload, "actual_end_time");
    in.paidHours = payloadNumberOrNone(payload, "paid_hours");
    in.tariffType = payloadTextOrNone(payload, "tariff_type");
    in.clubCardApplied = payloadFlagOrNone(payload, "club_card_applied");
    in.comment = payloadTextOrNone(payload, "comment");
    in.normalizeLegacyTotal = payloadFlagOrNone(payload, "normalize_legacy_total").value_or(false);
    const Json deposit = payload.value("deposit", Json());
    if (!deposit.is_null()) in.deposit = depositStateFromIntentEntry(deposit);
    in.operationTime = payloadStrictTime(payload, "occurred_at");
    in.operatorEmployee = std::move(employee);
    in.point = std::move(point);
    in.shift = std::move(shift);
    in.signedIntent = std::move(intent);
    const RentalAdminCorrectionResult result = co_await buildRentalAdminCorrectionOperation(store, std::move(in));
    co_return result.operationId;
}

QCoro::Task<std::string> buildOperationFromSignedIntent(BusinessOperationStore* store, const LoginRecord* login,
                                                        EmployeeRecord employee, RentalContractIntent intent,
                                                        RentalPoint point, std::optional<EmployeeShiftRecord> shift,
                                                        std::optional<ClientDebtPaymentInputs> debtPayment) {
    requireSignedIntentOfActor(*store, intent, {"rental_update", "rental_close"}, kChangeMessages);
    requireSameContext(intent, point, employee, shift, kChangeMessages);
    const Json payload = intent.payload;
    if (intent.kind == "rental_close") {
        RentalCloseInputs in;
        in.login = login;
        in.administrator = isAdministratorLogin(login);
        in.rentalId = intent.rental_id;
        in.expectedRevision = payloadInteger(payload, "expected_revision");
        in.items = itemPriceLinesFromPayload(payload);
        in.cashEntries = cashEntriesFromPayload(payload, "", false);
        in.paidHours = payloadNumberOrNone(payload, "paid_hours");
        in.comment = commentOf(payload);
        in.debtMode = payloadFlagOrNone(payload, "debt_mode").value_or(false);
        in.debtReason = payloadTextOrNone(payload, "debt_reason");
        in.priceAdjustmentReason = payloadTextOrNone(payload, "price_adjustment_reason");
        const Json resolution = payload.value("deposit_resolution", Json());
        if (!resolution.is_null()) in.depositResolution = depositResolutionFromPayload(resolution);
        in.odometerReadings = odometerReadingsOf(payload);
        in.occurredAt = payloadStrictTime(payload, "occurred_at");
        in.employee = std::move(employee);
        in.point = std::move(point);
        in.shift = std::move(shift);
        in.signedIntent = std::move(intent);
        in.debtPayment = std::move(debtPayment);
        co_return co_await buildRentalCloseOperation(store, std::move(in));
    }
    RentalUpdateInputs in;
    in.login = login;
    in.administrator = isAdministratorLogin(login);
    in.rentalId = intent.rental_id;
    in.expectedRevision = payloadInteger(payload, "expected_revision");
    in.items = itemPriceLinesFromPayload(payload);
    in.cashEntries = cashEntriesFromPayload(payload, "", false);
    in.paidHours = payloadNumberOrNone(payload, "paid_hours");
    in.comment = commentOf(payload);
    in.priceAdjustmentReason = payloadTextOrNone(payload, "price_adjustment_reason");
    in.auditReason = payloadTextOrNone(payload, "audit_reason");
    in.startTime = payloadTimeOrNone(payload, "start_time");
    in.plannedEndTime = payloadTimeOrNone(payload, "planned_end_time");
    in.tariffType = payloadTextOrNone(payload, "tariff_type");
    in.clubCardApplied = payloadFlagOrNone(payload, "club_card_applied");
    const Json correction = payload.value("initial_payment_method_correction", Json());
    if (correction.is_object() && correction.contains("payment_method")) {
        in.initialPaymentMethod = jsonTextForm(correction.at("payment_method"));
    }
    in.odometerReadings = odometerReadingsOf(payload);
    in.occurredAt = payloadStrictTime(payload, "occurred_at");
    in.employee = std::move(employee);
    in.point = std::move(point);
    in.shift = std::move(shift);
    in.signedIntent = std::move(intent);
    co_return co_await buildRentalUpdateOperation(store, std::move(in));
}

}  // namespace nurv
