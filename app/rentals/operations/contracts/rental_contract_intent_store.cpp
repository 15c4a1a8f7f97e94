/*
 * Reads and updates the saved contract intents of an actor and decides which server offers may
 * replace the stored one. Loading opens signing_url and pin with protector_, and
 * storeContractOffer protects them again before writing, so the row holds no plain copy of them.
 * Checks and writes that depend on each other run in one transaction. The reissue body is kept in
 * the same row and lives until an offer shows that it has been used up.
 */
#include "rentals/operations/contracts/rental_contract_intent_store.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/rental_contract_intent_table.h"

#include <utility>

namespace nurv {

namespace {

// Missing, null and empty text are treated alike, so callers need not tell apart the ways in which
// a server can leave a value out.
bool isBlankValue(const Json& answer, const char* key) {
    const auto found = answer.find(key);
    return found == answer.end() || found->is_null() || jsonTextForm(*found).empty();
}

}  // namespace

RentalContractIntentStore::RentalContractIntentStore(MainDatabase& database, DpapiProtector protector, Clock& clock,
                                                     LogLine log)
    : database_(database), protector_(std::move(protector)), clock_(clock), log_(std::move(log)) {}

// The table is ensured on each call, so a query made through this method does not depend on an
// earlier one having created it.
std::shared_ptr<SqliteDatabase> RentalContractIntentStore::openPrepared() {
    std::shared_ptr<SqliteDatabase> db = database_.open();
    ensureRentalContractIntentTable(*db);
    return db;
}

// Works on its own copy of the answer, so the caller's values stay readable. The state given is
// the one about to be stored, which can differ from the offer's own state.
std::string RentalContractIntentStore::protectedOfferText(Json answer, const std::string& state) const {
    for (const char* key : kProtectedOfferKeys) {
        const auto found = answer.find(key);
        if (found == answer.end()) continue;
        // The link and the pin are kept only while a signature is awaited; in other states they
        // are removed from the text instead of being protected.
        if (state != "awaiting_signature" || isBlankValue(answer, key)) {
            answer.erase(key);
        } else {
            *found = protector_.protect(jsonTextForm(*found));
        }
    }
    return answer.dump();
}

// An intent waiting for its promotion release is also found, because only queued and cancelled are
// excluded. This matches the live rule of upsertRentalContractIntent.
std::optional<RentalContractIntent> RentalContractIntentStore::findOpenRentalCreateIntent(const std::string& actorId,
                                                                                          const std::string& rentalId) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::optional<Json> row = db->queryOne(
        "SELECT * FROM next_rental_contract_intents WHERE actor_id = ? AND rental_id = ? AND kind = ? AND state NOT IN "
        "(?, ?) LIMIT 1",
        {actorId, rentalId, "rental_create", "queued", "cancelled"});
    if (!row) return std::nullopt;
    return rentalContractIntentFromRow(*row, &protector_);
}

RentalContractIntent RentalContractIntentStore::loadContractIntent(const std::string& intentId,
                                                                   const std::string& actorId) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::optional<Json> row = db->queryOne(
        "SELECT * FROM next_rental_contract_intents WHERE intent_id = ? AND actor_id = ? LIMIT 1", {intentId, actorId});
    // An unknown id and an intent of another actor give the same error, because the query asks for
    // both ids together.
    if (!row) throw StateError("Заявка недоступна этому сотруднику.");
    return rentalContractIntentFromRow(*row, &protector_);
}

std::vector<RentalContractIntent> RentalContractIntentStore::listOpenContractIntents(const std::string& actorId) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    const std::vector<Json> rows = db->query(
        "SELECT * FROM next_rental_contract_intents WHERE actor_id = ? AND state NOT IN (?, ?) ORDER BY occurred_at "
        "DESC",
        {actorId, "queued", "cancelled"});
    std::vector<RentalContractIntent> intents;
    for (const Json& row : rows) {
        // The try block is inside the loop so that one unreadable row is logged and skipped while
        // the others are still listed.
        try {
            intents.push_back(rentalContractIntentFromRow(row, &protector_));
        } catch (const std::exception& error) {
            if (log_) {
                log_("contract_intent:skip intent_id=" + jsonTextForm(row.value("intent_id", Json())) +
                     " error=" + error.what());
            }
        }
    }
    return intents;
}

// Goes through the open intents by latest occurred_at first, so the first match is the most recent
// one. The offer's state must be exactly signed; other states are passed over.
std::optional<RentalContractIntent> RentalContractIntentStore::findSignedRentalCreateIntentForClient(
    const std::string& actorId, const std::string& clientId) {
    const std::string client = trimText(clientId);
    if (client.empty()) return std::nullopt;
    for (RentalContractIntent& intent : listOpenContractIntents(actorId)) {
        if (intent.kind != "rental_create" || !intent.offer || intent.offer->state != "signed") continue;
        std::string intentClient;
        // A client_id in the payload wins even when it is null; the projection is consulted only
        // if the payload lacks the key.
        if (intent.payload.contains("client_id")) {
            intentClient = jsonTextForm(intent.payload.at("client_id"));
        } else if (intent.projection.contains("client_id")) {
            intentClient = jsonTextForm(intent.projection.at("client_id"));
        }
        // The loop variable is a reference to a list element, so without the move the whole intent
        // would be copied.
        if (intentClient == client) return std::move(intent);
    }
    return std::nullopt;
}

// Checks the answer against the stored offer and writes it in one transaction, so that no other
// write can come between the version check and the update. The returned intent carries the opened
// link and pin, while the row holds them protected.
RentalContractIntent RentalContractIntentStore::storeContractOffer(const std::string& intentId,
                                                                   const std::string& actorId,
                                                                   const RentalContractOffer& offer) {
    const std::shared_ptr<SqliteDatabase> db = openPrepared();
    return db->transaction([&] {
        const std::optional<Json> row =
            db->queryOne("SELECT * FROM next_rental_contract_intents WHERE intent_id = ? AND actor_id = ? LIMIT 1",
                         {intentId, actorId});
        if (!row || jsonTextForm(row->value("rental_id", Json())) != offer.rental_id) {
            throw StateError("Договор относится к другой заявке.");
        }
        RentalContractIntent intent = rentalContractIntentFromRow(*row, &protector_);
        // A queued operation is already staged, so a late answer leaves its row and contract
        // unchanged.
        if (intent.state == "queued") return intent;

        // This refers into intent, so it must not be used after intent.offer is assigned near the
        // end.
        const std::optional<RentalContractOffer>& old = intent.offer;
        // Versions may repeat but not go back: with version 3 stored, an answer with 2 is refused
        // and another with 3 is accepted.
        if (old && offer.version < old->version) throw StateError("Сервер вернул устаревшую версию договора");
        // Within one version, a signed or applied contract cannot become unsigned again.
        // Cancellation is exempt, and a higher version is not held to this rule.
        if (old && isContractSignedOrApplied(*old) && offer.version == old->version &&
            !isContractSignedOrApplied(offer) && offer.state != "cancelled") {
            throw StateError("Подписанная версия договора не может потерять квитанцию.");
        }
        const auto promotion = intent.projection.find("promotion");
        // A cancelled contract whose intent holds a promotion needs one more step, so it stays
        // open until finishContractIntentRelease is called.
        const bool releasePending = offer.state == "cancelled" &&
                                    (intent.kind == "rental_create" || intent.kind == "booking_activate") &&
                                    promotion != intent.projection.end() && !promotion->is_null();
        const std::string state = releasePending ? std::string("cancelled_release_pending") : offer.state;

        Json answer = offer.raw;
        // The server may repeat an offer without its link or pin. For the same contract, version
        // and document the earlier values are carried over, otherwise a plain refresh would wipe
        // them.
        if (old && old->contract_id == offer.contract_id && old->version == offer.version &&
            old->document_sha256 == offer.document_sha256 && state == "awaiting_signature") {
            for (const char* key : kProtectedOfferKeys) {
                const auto earlier = old->raw.find(key);
                if (isBlankValue(answer, key) && earlier != old->raw.end() && !earlier->is_null()) {
                    answer[key] = *earlier;
                }
            }
        }
        // The saved reissue body is dropped once it has served its purpose. After a reissue sent
        // with expected_version 2, an unsigned answer at version 2 keeps it for a retry, while
        // version 3 clears it and the next reissue gets a new operation_id.
        const bool clearReissue = !old || offer.version > old->version || isContractSignedOrApplied(offer);
        const std::string now = clock_.now().toUtc().toIso8601();
        const std::string offerText = protectedOfferText(answer, state);
        if (clearReissue) {
            db->execute(
                "UPDATE next_rental_contract_intents SET offer_json = ?, state = ?, updated_at = ?, reissue_json = "
                "NULL "
                "WHERE intent_id = ? AND actor_id = ?",
                {offerText, state, now, intentId, actorId});
        } else {
            db->execute(
                "UPDATE next_rental_contract_intents SET offer_json = ?, state = ?, updated_at = ? WHERE intent_id = ? "
                "AND actor_id = ?",
                {offerText, state, now, intentId, actorId});
        }
        RentalContractOffer stored = offer;
        stored.raw = answer;
        // The same keys are removed from the returned offer's raw answer as from the stored text,
        // so raw does not show a link that the row no longer has.
        if (state != "awaiting_signature") {
            for (const char* key : kProtectedOfferKeys) stored.raw.erase(key);
        }
        intent.offer = stored;
        intent.state = state;
        return intent;
    });
}

// Returns the saved reissue body or creates one, in a single transaction, so repeated calls get
// the same operation_id. It opens the database without ensuring the table, so the intent must have
// been loaded or stored before.
Json RentalContractIntentStore::reissueRequestBody(const RentalContractIntent& intent) {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    return db->transaction([&] {
        const std::optional<Json> row = db->queryOne(
            "SELECT reissue_json FROM next_rental_contract_intents WHERE intent_id = ? AND actor_id = ? LIMIT 1",
            {intent.intent_id, intent.actor_id});
        if (!row) throw StateError("Заявка недоступна этому сотруднику.");
        const Json& stored = row->at("reissue_json");
        // The saved body is returned as it stands, with its original expected_version, even if the
        // intent passed in carries a newer offer.
        if (!stored.is_null()) {
            Json decoded = Json::parse(stored.get<std::string>());
            if (!decoded.is_object()) throw FormatError("Некорректный ответ сервера");
            return decoded;
        }
        Json body = Json::object();
        body["operation_id"] = generateUuidV4();
        body["expected_version"] = intent.offer ? Json(intent.offer->version) : Json(nullptr);
        // Saved before it is returned, hence before the caller can send it; a request that was cut
        // off can then be repeated with the same id.
        db->execute("UPDATE next_rental_contract_intents SET reissue_json = ? WHERE intent_id = ? AND actor_id = ?",
                    {body.dump(), intent.intent_id, intent.actor_id});
        return body;
    });
}

}  // namespace nurv
