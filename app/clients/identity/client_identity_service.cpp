/*
 * Saves a client by creating it, giving a club card to one found by phone, or changing a saved
 * one. resolveOrCreateClientIdentity settles the phone and refuses conflicts, then passes control
 * to buildClientResolveOrCreateCommand, which stages a business command, or to changeClient, which
 * enqueues an outbox event. Both write the clients cache row in the same transaction as that
 * outgoing record, with matching revisions. buildClientEntityPayload lays the form over the
 * earlier payload. The phone search needs its SQL function and its index set up on the connection
 * before its query runs.
 */
#include "clients/identity/client_identity_service.h"

#include "cache/store/entity_cache_store.h"
#include "clients/records/client_phone_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/russian_phone.h"
#include "rentals/operations/store/business_operation_store.h"
#include "sync/outbox/outbox_repository.h"

#include <sqlite3.h>

#include <memory>
#include <utility>
#include <vector>

namespace nurv {

namespace {

// Blank text becomes an explicit null, so an emptied field stays present in the payload instead of
// vanishing from it.
Json clientIdentityTextOrNull(std::string_view text) {
    std::string trimmed = trimText(text);
    return trimmed.empty() ? Json(nullptr) : Json(std::move(trimmed));
}

// The payload's member as text; empty when absent or not an object.
std::string clientIdentityMemberText(const Json& payload, const char* key) {
    if (!payload.is_object()) return {};
    const auto found = payload.find(key);
    return found == payload.end() ? std::string() : jsonTextForm(*found);
}

// The stored phone of a cached client payload: normalized_phone, else
// phone_normalized, trimmed; when empty, phone.
std::string clientIdentityStoredPhone(const Json& payload) {
    std::string phone = trimText(clientIdentityMemberText(payload, "normalized_phone"));
    if (phone.empty()) phone = trimText(clientIdentityMemberText(payload, "phone_normalized"));
    if (phone.empty()) phone = trimText(clientIdentityMemberText(payload, "phone"));
    return phone;
}

// nurv_client_identity_phone(normalized_phone, phone_normalized, phone):
// the first member that is not blank once trimmed, in canonical form; the
// same rule as clientIdentityStoredPhone over the values SQLite extracted.
void clientIdentityPhoneSql(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        // json_extract gives SQL NULL both for a missing member and for a JSON null; either way
        // the next argument gets its turn.
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
        // The text is fetched before its length because sqlite3_value_text may convert the value,
        // for example a number, and the byte count has to describe the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        const int size = sqlite3_value_bytes(argv[i]);
        const std::string trimmed = trimText(std::string_view(text, static_cast<std::size_t>(size)));
        if (trimmed.empty()) continue;
        const std::string canonical = normalizeRussianPhone(trimmed);
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local string is gone when this
        // function returns.
        sqlite3_result_text64(context, canonical.data(), canonical.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    sqlite3_result_text(context, "", 0, SQLITE_STATIC);
}

// A function belongs to one connection, so it must be registered on the very connection that runs
// the query. Registering it again with the same name, argument count and encoding replaces the
// earlier definition, which lets each lookup call this without tracking whether it was done.
void registerClientIdentityPhoneFunction(SqliteDatabase& db) {
    const int rc =
        sqlite3_create_function_v2(db.handle(), "nurv_client_identity_phone", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, clientIdentityPhoneSql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw StateError("Client phone lookup is not available");
}

std::string clientIdentityNow(BusinessOperationStore& store) { return store.clock().now().toUtc().toIso8601(); }

// The text's words joined by one space, as the card's name parts join.
std::string clientIdentityWords(const std::string& text) {
    std::string joined;
    std::string word;
    // The appended blank ends the last word, so no extra step is needed after the loop: "A  B" is
    // read as "A  B " and gives "A B".
    for (const char c : text + " ") {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            word += c;
        } else if (!word.empty()) {
            joined += (joined.empty() ? "" : " ") + word;
            word.clear();
        }
    }
    return joined;
}

}  // namespace

std::string identityRequestFullName(const ClientIdentityInput& input) {
    std::string name;
    for (const std::string* part : {&input.lastName, &input.firstName, &input.middleName}) {
        const std::string trimmed = trimText(*part);
        if (trimmed.empty()) continue;
        // The blank is added only after a part has been taken, so a missing last name with parts
        // "B" and "C" gives "B C" with no leading blank.
        if (!name.empty()) name += ' ';
        name += trimmed;
    }
    return name;
}

Json buildClientEntityPayload(const std::optional<std::string>& createdAt, const ClientIdentityInput& input,
                              const std::string& clientId, const Json* earlier, std::int64_t revision,
                              const std::string& updatedAt, const std::string& registrationPointId,
                              const std::string& registrationPointName) {
    // An earlier payload that is not an object counts as none: the result then starts empty and
    // every "unchanged" test below is false.
    const bool hasEarlier = earlier != nullptr && earlier->is_object();
    Json payload = hasEarlier ? *earlier : Json::object();
    // A text the card shows as stored and the person left as it was keeps
    // its stored form (spaces included): a save nobody changed rewrites
    // nothing.
    const auto unchanged = [&](const char* key, const std::string& typed) {
        // The key must exist to count as unchanged. Otherwise an absent key would equal an empty
        // field and never be written as null. The typed text has to arrive trimmed, since only the
        // stored side is trimmed here.
        return hasEarlier && earlier->contains(key) && trimText(clientIdentityMemberText(*earlier, key)) == typed;
    };
    const auto put = [&](const char* key, const std::string& typed) {
        if (!unchanged(key, trimText(typed))) payload[key] = clientIdentityTextOrNull(typed);
    };
    payload["id"] = clientId;
    const std::string fullName = identityRequestFullName(input);
    // The stored name is compared word by word, so "A  B" in the payload equals a typed "A B" and
    // keeps its double blank.
    const bool nameWritten =
        !(hasEarlier && clientIdentityWords(clientIdentityMemberText(*earlier, "full_name")) == fullName);
    if (nameWritten) payload["full_name"] = fullName;
    // Every reader takes a present name part before the words of full_name,
    // so the parts are written with it (empty, never null: a null part
    // would fall back to a word of full_name that belongs to another part).
    for (const auto& [key, typed] : {std::pair{"last_name", &input.lastName}, std::pair{"first_name", &input.firstName},
                                     std::pair{"middle_name", &input.middleName}}) {
        const std::string text = trimText(*typed);
        const bool stored = hasEarlier && earlier->contains(key);
        // A part is written when the full name is, or when its key already exists, unless the
        // stored string equals the typed one after trimming. So an unchanged name without part
        // keys gains none, while a stored null part is replaced by text.
        if ((nameWritten || stored) && !(stored && earlier->at(key).is_string() && unchanged(key, text)))
            payload[key] = text;
    }
    const std::string phone = normalizeRussianPhone(input.phone);
    payload["phone"] = phone.empty() ? trimText(input.phone) : phone;
    // The card shows the document number, else the note, as the passport.
    const std::string passport = trimText(input.documentNumber);
    // The comparison runs against whichever member the card showed. With no number and the note
    // "N1", a typed "N1" leaves both members alone; a typed "N2" becomes the number and nulls the
    // note. An empty field with no stored number does not count as kept, so both members become
    // null.
    const bool passportKept = hasEarlier && (trimText(clientIdentityMemberText(*earlier, "document_number")).empty()
                                                 ? unchanged("document_note", passport) && !passport.empty()
                                                 : unchanged("document_number", passport));
    if (!passportKept) {
        payload["document_number"] = clientIdentityTextOrNull(input.documentNumber);
        payload["document_note"] = nullptr;
    }
    payload["club_card"] = input.clubCard;
    put("comment", input.comment);
    put("referral_source", input.referralSource);
    // Empty arguments leave the earlier registration point in place; changeClient relies on this
    // by passing neither.
    if (!registrationPointId.empty()) payload["registration_point_id"] = registrationPointId;
    if (!registrationPointName.empty()) payload["registration_point_name"] = registrationPointName;
    if (!registrationPointId.empty() || !hasEarlier) payload["registration_channel"] = "point";
    payload["created_at"] = createdAt ? *createdAt : updatedAt;
    payload["updated_at"] = updatedAt;
    payload["revision"] = revision;
    return payload;
}

// Only a reference is kept, so the store must outlive the service.
ClientIdentityService::ClientIdentityService(BusinessOperationStore& store) : store_(store) {}

ClientIdentityResult ClientIdentityService::resolveOrCreateClientIdentity(const std::string& actorEmployeeId,
                                                                          const ClientIdentityInput& input,
                                                                          const std::string& pointId,
                                                                          const std::string& pointName,
                                                                          const ClientRecord* existing) {
    // A new client needs a phone that passes the strict identity form. For a saved client the
    // looser normalisation stands in, so an old card with an odd phone can still be saved; the
    // result may then be empty, and the search below finds nothing.
    std::optional<std::string> phone = normalizeIdentityPhone(input.phone);
    if (!phone) {
        if (existing == nullptr) throw StateError("Client phone is invalid or ambiguous for identity creation");
        phone = normalizeRussianPhone(input.phone);
    }
    const std::optional<std::string> entityId = clientEntityIdOf(existing);
    std::optional<CachedEntityRecord> stored;
    if (entityId) stored = store_.entityCache().findCachedEntityById("clients", *entityId);

    std::string storedNormalized;
    // The cached payload is asked for the phone first, and the passed record only when the payload
    // has none. A client without a usable stored phone may receive one here; a client that has one
    // must be saved with the same number.
    if (existing != nullptr) {
        std::string storedPhone = stored ? clientIdentityStoredPhone(stored->payload) : std::string();
        if (storedPhone.empty()) {
            storedPhone = trimText(existing->phone_normalized).empty() ? existing->phone : existing->phone_normalized;
        }
        storedNormalized = normalizeRussianPhone(storedPhone);
        // An ordinary save never changes the phone of a saved client.
        if (!storedNormalized.empty() && storedNormalized != *phone)
            throw StateError("client_phone_identity_change_requires_command");
    }

    // The client's own id is excluded, otherwise each save of a saved client would collide with
    // itself.
    const std::optional<CachedEntityRecord> other = findLiveClientByPhone(*phone, entityId);
    if (other) {
        if (existing == nullptr) {
            // The conditional yields a temporary Json, kept alive by the const reference. A
            // missing member is read as null.
            const Json& card = other->payload.is_object() && other->payload.contains("club_card")
                                   ? other->payload.at("club_card")
                                   : Json(nullptr);
            // Only a card that is requested and not yet held leads to a write; in the other cases
            // the found id is returned as it is.
            if (input.clubCard && !looseBoolValue(card))
                return buildClientResolveOrCreateCommand(actorEmployeeId, input, *phone, pointId, pointName, &*other);
            return {other->entity_id, false};
        }
        // Two saved clients may already share a phone. One whose stored phone equals the typed one
        // can still be saved, but a client without an entity id or without a stored phone cannot
        // take a number in use.
        if (!entityId || storedNormalized.empty() || storedNormalized != *phone)
            throw StateError("A different client already uses phone " + *phone);
    }
    if (existing == nullptr)
        return buildClientResolveOrCreateCommand(actorEmployeeId, input, *phone, pointId, pointName, nullptr);
    return changeClient(input, entityId, std::move(stored));
}

ClientIdentityResult ClientIdentityService::changeClient(const ClientIdentityInput& input,
                                                         std::optional<std::string> entityId,
                                                         std::optional<CachedEntityRecord> stored) {
    // Without an entity id there is no cached row to build on, so the client gets a fresh id. With
    // an id but no row, the cache is asked once more before the client is treated as new.
    if (!entityId) {
        entityId = newBusinessOperationUuid();
    } else if (!stored) {
        stored = store_.entityCache().findCachedEntityById("clients", *entityId);
    }
    // A deleted row counts as new and starts at revision 1 with a new creation time; a live row at
    // revision 4 is saved as 5.
    const bool isNew = !stored || stored->operation == "delete";
    const std::int64_t revision = isNew ? 1 : stored->revision + 1;
    const std::string now = clientIdentityNow(store_);
    std::optional<std::string> createdAt = now;
    if (!isNew) {
        // The stored creation time is carried over; the current time only fills in when the
        // payload has none.
        const std::string storedCreated = clientIdentityMemberText(stored->payload, "created_at");
        if (!storedCreated.empty()) createdAt = storedCreated;
    }
    Json entity =
        buildClientEntityPayload(createdAt, input, *entityId, stored ? &stored->payload : nullptr, revision, now);

    store_.openPreparedDatabase();
    store_.entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        Json event = entity;
        if (!isNew) {
            // Read inside the transaction, so the unsent event and the write that builds on it
            // belong to the same database state.
            const std::optional<Json> pending = readPendingClientEventPayload(tx, *entityId);
            const std::string storedDocument = trimText(clientIdentityMemberText(stored->payload, "document_number"));
            // The base is the document number from before the first unsent change. If "111" became
            // "222" unsent and now becomes "333", the base stays "111", although the cached row
            // already says "222".
            const Json documentBase = pending && pending->contains("document_number_base")
                                          ? pending->at("document_number_base")
                                          : Json(storedDocument);
            bool cleared = false;
            // An erasure recorded in an unsent event stays in force while the field is empty, even
            // if this save does not ask for it again. Typing a number drops the flag.
            if (trimText(input.documentNumber).empty()) {
                cleared = input.passportCleared || (pending && pending->contains("passport_cleared") &&
                                                    pending->at("passport_cleared") == Json(true));
            }
            // An empty field alone does not erase the number. buildClientEntityPayload has already
            // put null there, so the stored number is restored unless the erasure was explicit.
            if (trimText(input.documentNumber).empty() && !storedDocument.empty() && !cleared) {
                entity["document_number"] = storedDocument;
            }
            // Copied only after the number is settled. The two members added next go to the event
            // alone and stay out of the cached row.
            event = entity;
            event["document_number_base"] = documentBase;
            if (cleared) event["passport_cleared"] = true;
        }
        store_.entityCache().upsertEntityCacheRow(tx, now, *entityId, "clients", entity, revision);
        store_.outbox().enqueueOutboxEvent(tx, *entityId, "clients", newBusinessOperationUuid(), event, revision);
    });
    return {*entityId, isNew};
}

ClientIdentityResult ClientIdentityService::buildClientResolveOrCreateCommand(
    const std::string& actorEmployeeId, const ClientIdentityInput& input, const std::string& phone,
    const std::string& pointId, const std::string& pointName, const CachedEntityRecord* found) {
    const std::string point = trimText(pointId);
    const std::string actor = trimText(actorEmployeeId);
    // Both checks throw before ids are made or anything is written.
    if (phone.empty()) throw StateError("Client phone cannot be normalized");
    if (point.empty()) throw StateError("Выберите точку, на которой создаётся клиент.");

    const std::string clientId = found != nullptr ? found->entity_id : newBusinessOperationUuid();
    const std::string operationId = newBusinessOperationUuid();
    // findLiveClientByPhone returns no deleted rows, but this method is public and may be given
    // one; it is then rebuilt from the form under its old id.
    const bool isNew = found == nullptr || found->operation == "delete";
    const std::int64_t revision = isNew ? 1 : found->revision + 1;
    const std::string now = clientIdentityNow(store_);

    Json entity;
    if (isNew) {
        entity = buildClientEntityPayload(now, input, clientId, nullptr, revision, now, point, trimText(pointName));
        entity["local_state"] = input.clubCard ? "pending_club_card_sync" : "pending_create";
    } else {
        // For a live client only the id, card, state, time and revision change. The name and other
        // typed texts travel in the command and do not overwrite the cached card.
        entity = found->payload.is_object() ? found->payload : Json::object();
        const bool hadCard = entity.contains("club_card") && looseBoolValue(entity.at("club_card"));
        entity["id"] = clientId;
        // A card already held is never taken away: a stored true with an unticked input stays
        // true.
        entity["club_card"] = hadCard || input.clubCard;
        if (input.clubCard) entity["local_state"] = "pending_club_card_sync";
        entity["updated_at"] = now;
        entity["revision"] = revision;
    }

    Json command = Json::object();
    command["id"] = operationId;
    command["kind"] = "client_resolve_or_create";
    command["requested_client_id"] = clientId;
    command["full_name"] = identityRequestFullName(input);
    // Both members carry the phone argument, which resolveOrCreateClientIdentity passes in
    // normalised, rather than the text in input.phone.
    command["phone_input"] = phone;
    command["normalized_phone"] = phone;
    command["point_id"] = point;
    // A blank actor or promo code leaves its key out, whereas a blank document number, comment or
    // referral source is sent as null.
    if (!actor.empty()) command["actor_employee_id"] = actor;
    command["occurred_at"] = now;
    command["club_card"] = input.clubCard;
    command["document_number"] = clientIdentityTextOrNull(input.documentNumber);
    command["comment"] = clientIdentityTextOrNull(input.comment);
    command["referral_source"] = clientIdentityTextOrNull(input.referralSource);
    const std::string promo = toUpperText(trimText(input.registrationPromoCode));
    if (!promo.empty()) command["registration_promo_code"] = promo;

    store_.openPreparedDatabase();
    // The row and its command are written together, so the cache cannot show a pending client that
    // has no command behind it.
    store_.entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        store_.entityCache().upsertEntityCacheRow(tx, now, clientId, "clients", entity, revision);
        store_.stageBusinessOperation(tx, operationId, now, operationId, command, point);
    });
    return {clientId, isNew};
}

std::optional<CachedEntityRecord> ClientIdentityService::findLiveClientByPhone(
    const std::string& phone, const std::optional<std::string>& excludedEntityId) {
    // The phone function returns empty text for clients without a phone, so searching for an empty
    // phone would match one of them.
    if (phone.empty()) return std::nullopt;
    // A client whose first phone member is already canonical is found
    // through the phone index; only the clients the index leaves without a
    // key (another spelling, an odd member, a payload that is no JSON) are
    // read through the phone rule itself. Newest first, as the cache orders
    // its rows; the first match wins.
    const std::shared_ptr<SqliteDatabase> db = store_.openPreparedDatabase();
    // Both steps must precede the query: it calls the function by name, and INDEXED BY makes
    // SQLite reject the statement if the index does not exist.
    registerClientIdentityPhoneFunction(*db);
    ensureClientPhoneIndex(*db);
    // SQLite uses an expression index only where the query repeats the indexed expression, so the
    // query and the index share this constant. Changing it also requires a new index name, since
    // an existing index is not rebuilt.
    const std::string key = kClientPhoneKeyExpression;
    // A key cannot both equal the phone and be NULL, so no row comes from both halves. The
    // numbered parameters serve both: ?1 is the excluded id, ?2 the phone. json_valid stands
    // before the extraction because json_extract raises an error on malformed JSON. The sort
    // applies to the combined result, so the newest match wins whichever half found it.
    const std::vector<Json> rows = db->query(
        "SELECT entity_id, changed_at, revision, cached_at FROM next_entity_cache INDEXED BY idx_next_client_phone "
        "WHERE entity_type = 'clients' AND " +
            key +
            " = ?2 AND operation <> 'delete' AND entity_id <> ?1 UNION ALL SELECT entity_id, changed_at, revision, "
            "cached_at FROM next_entity_cache INDEXED BY idx_next_client_phone WHERE entity_type = 'clients' AND " +
            key +
            " IS NULL AND operation <> 'delete' AND entity_id <> ?1 AND json_valid(payload_json) AND "
            "nurv_client_identity_phone(json_extract(payload_json, '$.normalized_phone'), json_extract(payload_json, "
            "'$.phone_normalized'), json_extract(payload_json, '$.phone')) = ?2 ORDER BY changed_at DESC, revision "
            "DESC, cached_at DESC LIMIT 1",
        {excludedEntityId.value_or(std::string()), phone});
    if (rows.empty()) return std::nullopt;
    return store_.entityCache().findCachedEntityById("clients", clientIdentityMemberText(rows.front(), "entity_id"));
}

void ensureClientPhoneIndex(SqliteDatabase& db) {
    // The index is partial, so a query must also state entity_type = 'clients' to use it. Its
    // expression calls built-in SQL functions only, which lets connections without
    // nurv_client_identity_phone go on writing to the table.
    db.execute(std::string("CREATE INDEX IF NOT EXISTS idx_next_client_phone ON next_entity_cache (") +
               kClientPhoneKeyExpression + ") WHERE entity_type = 'clients'");
}

std::optional<Json> ClientIdentityService::readPendingClientEventPayload(SqliteDatabase& tx,
                                                                         const std::string& entityId) {
    const std::vector<Json> rows = tx.query(
        "SELECT payload_json FROM next_outbox_events WHERE entity_type = ? AND entity_id = ? AND status = 'Pending' "
        "AND first_sent_at IS NULL ORDER BY created_at ASC LIMIT 1",
        {std::string("clients"), entityId});
    if (rows.empty()) return std::nullopt;
    const std::string text = clientIdentityMemberText(rows.front(), "payload_json");
    // Parsing runs with exceptions off. Broken text gives a value that is not an object, so it
    // counts as no pending event and changeClient takes the base from the cached row.
    const Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace nurv
