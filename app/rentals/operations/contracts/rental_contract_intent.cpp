/*
 * Converts rows of next_rental_contract_intents into intents and supplies the two steps that an
 * operation runs inside its own transaction. upsertRentalContractIntent freezes the payload as
 * sorted-key text, and attachSignedContractToPayload later compares the payload about to be staged
 * with that frozen one. Both rely on encodeJsonWithSortedKeys giving equal text for equal content,
 * so a change to the encoding affects the comparison with rows already stored.
 */
#include "rentals/operations/contracts/rental_contract_intent.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/real_from_text.h"

#include <set>

namespace nurv {

namespace {

// Kinds that upsertRentalContractIntent accepts; a kind missing here is refused before the table
// is touched.
const std::set<std::string> kKinds = {"rental_create", "booking_activate", "rental_update", "rental_close",
                                      "rental_admin_correction"};

// A missing or null column is read as the fallback text. Text that is not JSON becomes a
// FormatError, so callers need not know the parser's own exception.
Json decodeColumnObject(const Json& row, const char* column, const char* fallback) {
    const auto found = row.find(column);
    const std::string text = found == row.end() || found->is_null() ? std::string(fallback) : found->get<std::string>();
    Json decoded;
    try {
        decoded = Json::parse(text);
    } catch (const Json::parse_error&) {
        throw FormatError("Некорректный ответ сервера");
    }
    return decodeServerJsonObject(decoded);
}

// A missing, null or non-text column gives none, so a row without a time still loads.
std::optional<Instant> timeColumn(const Json& row, const char* column) {
    const auto found = row.find(column);
    if (found == row.end() || !found->is_string()) return std::nullopt;
    return Instant::parseIso8601(found->get<std::string>());
}

}  // namespace

// Key order must not matter when payloads are compared: {"b":1,"a":2} and {"a":2,"b":1} both
// become {"a":2,"b":1}.
std::string encodeJsonWithSortedKeys(const Json& value) {
    return canonicalJsonText(value, CanonicalJsonRules::sortedKeys);
}

RentalContractIntent rentalContractIntentFromRow(const Json& row, const DpapiProtector* protector) {
    RentalContractIntent intent;
    intent.intent_id = jsonTextForm(row.value("intent_id", Json()));
    intent.actor_id = jsonTextForm(row.value("actor_id", Json()));
    intent.rental_id = jsonTextForm(row.value("rental_id", Json()));
    intent.kind = jsonTextForm(row.value("kind", Json()));
    intent.state = jsonTextForm(row.value("state", Json()));
    intent.payload = decodeColumnObject(row, "payload_json", "{}");
    intent.projection = decodeColumnObject(row, "projection_json", "{}");
    const auto offerText = row.find("offer_json");
    // A null offer_json leaves offer empty, which the callers take to mean that no contract has
    // been stored yet.
    if (offerText != row.end() && !offerText->is_null()) {
        Json answer = decodeColumnObject(row, "offer_json", "{}");
        for (const char* key : kProtectedOfferKeys) {
            const auto stored = answer.find(key);
            if (stored == answer.end()) continue;
            std::optional<std::string> opened;
            if (protector != nullptr && stored->is_string()) {
                try {
                    opened = protector->unprotect(stored->get<std::string>());
                } catch (const std::exception&) {
                    // A value that cannot be opened is dropped like a missing one, so the rest of
                    // the offer stays readable.
                    opened.reset();
                }
            }
            if (opened) {
                *stored = *opened;
            } else {
                // The key is removed so that the protected text is never taken for a real link or
                // pin.
                answer.erase(key);
            }
        }
        // Parsed after the loop, so the parser sees opened values or none, not their protected
        // form.
        intent.offer = parseRentalContractOffer(answer);
    }
    intent.occurred_at = timeColumn(row, "occurred_at");
    intent.updated_at = timeColumn(row, "updated_at");
    return intent;
}

std::optional<Money> contractIntentTotalAmount(const RentalContractIntent& intent) {
    if (const auto total = intent.payload.find("total_amount"); total != intent.payload.end()) {
        // A readable total_amount settles the result, even when exactMoneyOf gives none for it;
        // the items are consulted only when it is missing or unreadable.
        if (const std::optional<double> parsed = realFromValue(*total)) return exactMoneyOf(*parsed);
    }
    const auto items = intent.payload.find("items");
    // An empty list gives none and not a zero sum, so an unknown amount is not shown as free.
    if (items == intent.payload.end() || !items->is_array() || items->empty()) return std::nullopt;
    Money sum;
    for (const Json& item : *items) {
        // One unusable item voids the whole sum, since a partial total would be too low. Prices
        // 100 and 250 give 350; if the second entry is not an object, the result is none.
        if (!item.is_object()) return std::nullopt;
        const std::optional<double> number = realFromValue(item.value("price", Json()));
        const std::optional<Money> exact = number ? exactMoneyOf(*number) : std::nullopt;
        if (!exact) return std::nullopt;
        sum += *exact;
    }
    return sum;
}

// Looks for a live intent and inserts one if there is none. Both steps must share the caller's
// transaction, or two calls could each find nothing and insert twice.
RentalContractIntent upsertRentalContractIntent(SqliteDatabase& tx, const std::string& actorId,
                                                const std::string& intentId, const std::string& kind,
                                                const Json& payload, const Json& projection,
                                                const std::string& rentalId, const Instant& now) {
    const std::string actor = trimText(actorId);
    // The rental and kind columns must agree with the payload, because later lookups use the
    // columns while the server receives the payload.
    if (actor.empty() || trimText(rentalId).empty() || !kKinds.contains(kind) ||
        jsonTextForm(payload.value("rental_id", Json())) != rentalId ||
        jsonTextForm(payload.value("kind", Json())) != kind) {
        throw StateError("Не совпали данные заявки на договор.");
    }
    const std::string payloadText = encodeJsonWithSortedKeys(payload);
    const std::string projectionText = encodeJsonWithSortedKeys(projection);
    // Live means neither queued nor cancelled, so an intent in cancelled_release_pending still
    // blocks a new one until its release is finished.
    const std::optional<Json> live = tx.queryOne(
        "SELECT * FROM next_rental_contract_intents WHERE actor_id = ? AND rental_id = ? AND kind = ? AND state NOT IN "
        "(?, ?) LIMIT 1",
        {actor, rentalId, kind, "queued", "cancelled"});
    if (live) {
        const Json& storedProjection = live->at("projection_json");
        const std::string storedProjectionText =
            storedProjection.is_null() ? "{}" : storedProjection.get<std::string>();
        // Texts are compared, which works because the stored ones came from the same encoder. A
        // null projection counts as an empty object.
        if (live->at("payload_json") == Json(payloadText) && storedProjectionText == projectionText) {
            // The existing intent keeps its own id and the intentId argument goes unused. No
            // protector is passed, so signing_url and pin are left out of the result.
            return rentalContractIntentFromRow(*live);
        }
        throw StateError(
            "По этой операции уже сохранён договор на других условиях. Открой «Прокат → Незавершённые договоры»: "
            "продолжи его или отмени.");
    }
    const std::string nowText = now.toUtc().toIso8601();
    const auto occurred = payload.find("occurred_at");
    const std::string occurredAt =
        occurred != payload.end() && !occurred->is_null() ? jsonTextForm(*occurred) : nowText;
    // The same row object feeds the INSERT and the returned intent, so the two cannot differ.
    Json row = Json::object();
    row["intent_id"] = intentId;
    row["actor_id"] = actor;
    row["rental_id"] = rentalId;
    row["kind"] = kind;
    row["state"] = "awaiting_contract_online";
    row["payload_json"] = payloadText;
    // The digest covers exactly the text stored in payload_json, so it must be taken from
    // payloadText and not from a new encoding.
    row["payload_sha256"] = sha256HexOfText(payloadText);
    row["offer_json"] = nullptr;
    row["reissue_json"] = nullptr;
    row["projection_json"] = projectionText;
    row["occurred_at"] = occurredAt;
    row["updated_at"] = nowText;
    tx.execute(
        "INSERT INTO next_rental_contract_intents (intent_id, actor_id, rental_id, kind, state, payload_json, "
        "payload_sha256, offer_json, reissue_json, projection_json, occurred_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?)",
        {row["intent_id"], row["actor_id"], row["rental_id"], row["kind"], row["state"], row["payload_json"],
         row["payload_sha256"], row["offer_json"], row["reissue_json"], row["projection_json"], row["occurred_at"],
         row["updated_at"]});
    return rentalContractIntentFromRow(row);
}

void attachSignedContractToPayload(const BusinessOperationStore& store, SqliteDatabase& tx,
                                   const RentalContractIntent& signedIntent, Json& payload) {
    // The row is read again inside the transaction for the store's current actor; the caller's
    // signedIntent may be out of date.
    const std::optional<Json> row =
        tx.queryOne("SELECT * FROM next_rental_contract_intents WHERE intent_id = ? AND actor_id = ? LIMIT 1",
                    {signedIntent.intent_id, store.currentActorId()});
    if (!row) throw StateError("Сохранённая заявка договора недоступна.");
    const RentalContractIntent stored = rentalContractIntentFromRow(*row);
    // The stored row decides whether the contract is signed, and the document digest ties it to
    // the one the caller saw. The presence checks come first because the later terms dereference
    // both offers.
    const bool passes = stored.offer && isContractSignedOrApplied(*stored.offer) &&
                        stored.offer->rental_id == jsonTextForm(payload.value("rental_id", Json())) &&
                        stored.kind == jsonTextForm(payload.value("kind", Json())) && signedIntent.offer &&
                        stored.offer->document_sha256 == signedIntent.offer->document_sha256 &&
                        encodeJsonWithSortedKeys(stored.payload) == encodeJsonWithSortedKeys(payload);
    if (!passes) throw StateError("Условия или подпись договора изменились. Обнови предложение.");
    // Added after the comparison, since these keys would change the payload text being compared.
    // The summary comes from the stored offer, not from the caller's copy.
    payload["partner_rental_contract"] = "partner_rentals.v1";
    payload["rental_contract"] = contractSummaryOfOffer(*stored.offer);
}

}  // namespace nurv
