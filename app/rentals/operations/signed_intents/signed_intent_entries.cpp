#include "rentals/operations/signed_intents/signed_intent_entries.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"
#include "core/json/value_coercion.h"

#include <cmath>

namespace nurv {

namespace {

const Json& signedIntentEntriesMember(const Json& object, const char* key) {
    static const Json kAbsent;
    if (!object.is_object()) return kAbsent;
    const auto found = object.find(key);
    return found == object.end() ? kAbsent : *found;
}

std::optional<Instant> timeOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return Instant::parseIso8601(trimText(value.get<std::string>()));
}

}  // namespace

std::string payloadText(const Json& payload, const char* key) {
    const Json& value = signedIntentEntriesMember(payload, key);
    return value.is_null() ? std::string("null") : jsonTextForm(value);
}

std::optional<std::string> payloadTextOrNone(const Json& payload, const char* key) {
    const Json& value = signedIntentEntriesMember(payload, key);
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

Instant payloadStrictTime(const Json& payload, const char* key) {
    const std::optional<Instant> moment = timeOf(signedIntentEntriesMember(payload, key));
    if (!moment) throw FormatError(std::string("Некорректное время ") + key + " в подписанной заявке.");
    return *moment;
}

std::optional<Instant> payloadTimeOrNone(const Json& payload, const char* key) {
    return timeOf(signedIntentEntriesMember(payload, key));
}

std::optional<double> payloadNumberOrNone(const Json& payload, const char* key) {
    const Json& value = signedIntentEntriesMember(payload, key);
    if (value.is_null()) return std::nullopt;
    return toDoubleLenient(value);
}

std::int64_t payloadInteger(const Json& payload, const char* key) {
    const Json& value = signedIntentEntriesMember(payload, key);
    // A number, truncated, within the 64-bit range; no text.
    if (value.is_number()) {
        if (const std::optional<std::int64_t> number = tryCoerceToInteger(value)) return *number;
    }
    throw FormatError(std::string("Значение ") + key + " в подписанной заявке должно быть числом.");
}

Money payloadMoney(const Json& payload, const char* key) {
    const std::optional<Money> amount = exactMoneyOf(toDoubleLenient(signedIntentEntriesMember(payload, key)));
    if (!amount) throw FormatError(std::string("Значение ") + key + " в подписанной заявке должно быть суммой.");
    return *amount;
}

std::optional<std::int64_t> payloadIntegerOrNone(const Json& payload, const char* key) {
    if (signedIntentEntriesMember(payload, key).is_null()) return std::nullopt;
    return payloadInteger(payload, key);
}

std::optional<bool> payloadFlagOrNone(const Json& payload, const char* key) {
    const Json& value = signedIntentEntriesMember(payload, key);
    if (value.is_null()) return std::nullopt;
    return value.is_boolean() && value.get<bool>();
}

Json payloadList(const Json& payload, const char* key, bool absentIsEmpty) {
    const Json& value = signedIntentEntriesMember(payload, key);
    if (value.is_null() && absentIsEmpty) return Json::array();
    if (!value.is_array()) throw FormatError(std::string("Список ") + key + " в подписанной заявке повреждён.");
    return value;
}

CashEntryDraft cashEntryFromPayload(const Json& entry, const std::string& defaultCategory) {
    const Json object = decodeServerJsonObject(entry);
    CashEntryDraft draft;
    draft.id = payloadText(object, "id");
    draft.amount = payloadMoney(object, "amount");
    draft.payment_method = payloadText(object, "payment_method");
    draft.category = payloadTextOrNone(object, "category").value_or(defaultCategory);
    draft.comment = payloadTextOrNone(object, "comment").value_or(std::string());
    return draft;
}

RentalItemPriceLine itemPriceLineFromPayload(const Json& entry) {
    const Json object = decodeServerJsonObject(entry);
    RentalItemPriceLine line;
    line.item_id = payloadText(object, "item_id");
    line.bike_id = payloadText(object, "bike_id");
    line.price = payloadMoney(object, "price");
    line.bike_revision = payloadIntegerOrNone(object, "bike_revision");
    return line;
}

RentalItemState itemStateFromPayload(const Json& entry) {
    const Json object = decodeServerJsonObject(entry);
    RentalItemState state;
    state.item_id = payloadText(object, "item_id");
    state.bike_id = payloadText(object, "bike_id");
    state.price = payloadMoney(object, "price");
    state.status = payloadText(object, "status");
    state.bike_revision = payloadIntegerOrNone(object, "bike_revision");
    state.actual_end_time = payloadTimeOrNone(object, "actual_end_time");
    return state;
}

PaymentMethodAmount paymentSplitFromPayload(const Json& entry) {
    const Json object = decodeServerJsonObject(entry);
    return PaymentMethodAmount{payloadText(object, "payment_method"), payloadMoney(object, "amount")};
}

RentalDepositState depositStateFromIntentEntry(const Json& entry) {
    const Json object = decodeServerJsonObject(entry);
    RentalDepositState state;
    state.status = payloadText(object, "status");
    state.amount = payloadMoney(object, "amount");
    state.receive_payment_method = payloadTextOrNone(object, "receive_payment_method");
    state.settlement_payment_method = payloadTextOrNone(object, "settlement_payment_method");
    state.received_at = payloadTimeOrNone(object, "received_at");
    state.resolved_at = payloadTimeOrNone(object, "resolved_at");
    return state;
}

RentalCloseDepositResolution depositResolutionFromPayload(const Json& entry) {
    const Json object = decodeServerJsonObject(entry);
    return RentalCloseDepositResolution{payloadText(object, "action"), payloadTextOrNone(object, "reason"),
                                        payloadTextOrNone(object, "payment_method")};
}

std::vector<CashEntryDraft> cashEntriesFromPayload(const Json& payload, const std::string& defaultCategory,
                                                   bool absentIsEmpty) {
    std::vector<CashEntryDraft> drafts;
    for (const Json& entry : payloadList(payload, "cash_entries", absentIsEmpty)) {
        drafts.push_back(cashEntryFromPayload(entry, defaultCategory));
    }
    return drafts;
}

std::vector<RentalItemPriceLine> itemPriceLinesFromPayload(const Json& payload) {
    std::vector<RentalItemPriceLine> lines;
    for (const Json& entry : payloadList(payload, "items")) lines.push_back(itemPriceLineFromPayload(entry));
    return lines;
}

}  // namespace nurv
