/*
 * Deletes client cards on both backends. On the current one the cached row stays, marked as
 * deleted, and a delete event goes to the outbox. On the legacy one the clients row is really
 * removed, and the queue is adjusted first according to whether the server knows the client. The
 * emptiness check is separate: neither deletion calls it, so the caller has to run it beforehand.
 */
#include "clients/blacklist/client_deletion.h"

#include "clients/records/client_phone_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money_format.h"
#include "rentals/operations/store/business_operation_store.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/outbox/client_photo_outbox_table.h"
#include "sync/outbox/outbox_repository.h"

#include <cmath>
#include <optional>

namespace nurv {

namespace {

// Reads a member as trimmed text so that ids and phones can be compared as strings; a missing
// member or a payload that is not an object gives an empty string.
std::string clientDeletionMemberText(const Json& payload, const char* key) {
    if (!payload.is_object()) return {};
    const auto found = payload.find(key);
    return found == payload.end() ? std::string() : trimText(jsonTextForm(*found));
}

}  // namespace

bool clientHasQueuedPhotos(SqliteDatabase& db, std::int64_t clientId) {
    // The query needs the table to exist, so this comes first.
    ensureClientPhotoOutboxTable(db);
    return db.queryOne("SELECT 1 FROM client_photo_outbox WHERE client_id = ? LIMIT 1", {clientId}).has_value();
}

bool isClientCardEmpty(const ClientRecord& client, const ClientCardTraces& traces, bool hasQueuedPhotos) {
    if (traces.hasRentals || traces.hasBookings || traces.hasRepairs || hasQueuedPhotos) return false;
    // A debt keeps the card just as a credit does, since each balance must be exactly zero.
    return client.balance.isZero() && client.bonus_balance.isZero();
}

std::string stageClientDeletion(BusinessOperationStore& store, const ClientRecord& client) {
    const std::optional<std::string> clientId = clientEntityIdOf(&client);
    if (!clientId) throw StateError("Client does not have a new API entity id");
    const std::string eventId = newBusinessOperationUuid();
    const std::string now = store.clock().now().toUtc().toIso8601();
    store.openPreparedDatabase();
    store.entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        const std::optional<CachedEntityRecord> row = store.entityCache().findCachedEntityById("clients", *clientId);
        if (!row || row->operation == "delete") throw StateError("Client is not available for deletion");
        const std::int64_t revision = row->revision + 1;
        Json payload = row->payload.is_object() ? row->payload : Json::object();
        payload["id"] = *clientId;
        payload["revision"] = revision;
        payload["deleted_at"] = now;
        // The "delete" mark makes a second deletion of the same client throw at the check above,
        // and a blacklist change refuses the row too. The cached row keeps its full payload, while
        // the event carries only id, revision and deleted_at.
        store.entityCache().upsertEntityCacheRow(tx, now, *clientId, "clients", payload, revision, "delete");
        OutboxEnqueueOptions options;
        // Asks the outbox not to merge this event with others, so the returned event id stays its
        // own.
        options.coalesce = false;
        options.operation = "delete";
        store.outbox().enqueueOutboxEvent(tx, *clientId, "clients", eventId,
                                          Json{{"id", *clientId}, {"revision", revision}, {"deleted_at", now}},
                                          revision, options);
    });
    return eventId;
}

void dropPendingLegacyClientUpserts(SqliteDatabase& tx, std::int64_t id, const std::string& localId,
                                    const std::string& phone) {
    // An id of 0 means no id, but a negative local id is kept and compared.
    const std::string idText = id != 0 ? std::to_string(id) : std::string();
    const std::string local = trimText(localId);
    const std::string phoneText = trimText(phone);
    if (idText.empty() && local.empty() && phoneText.empty()) return;
    for (const Json& row : openOrInFlightLegacyOperations(tx, "client.upsert")) {
        // Parsing without exceptions turns broken text into a non-object, replaced below by an
        // empty object. Such an operation matches nothing and stays queued instead of aborting the
        // deletion.
        Json payload = Json::parse(clientDeletionMemberText(row, "payload_json"), nullptr, false);
        if (!payload.is_object()) payload = Json::object();
        std::string payloadPhone = clientDeletionMemberText(payload, "phone_normalized");
        if (payloadPhone.empty()) payloadPhone = clientDeletionMemberText(payload, "phone");
        // One matching key is enough. Each comparison requires a non-empty value on the client's
        // side, otherwise two missing values would count as equal and drop another client's
        // operation.
        const bool matches = (!idText.empty() && clientDeletionMemberText(payload, "id") == idText) ||
                             (!local.empty() && clientDeletionMemberText(payload, "local_client_id") == local) ||
                             (!phoneText.empty() && payloadPhone == phoneText);
        if (matches) dropUnsentLegacyOperation(tx, row);
    }
}

void deleteLegacyClient(MainDatabase& database, const Clock& clock, const ClientRecord& client,
                        const std::string& deviceId) {
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // Immediate mode takes SQLite's write lock at the start, so no other connection can write
    // between reading the queue and changing it.
    db->transaction(
        [&] {
            // A positive id marks a client the server knows, which therefore needs a queued
            // delete; for another one, dropping its upserts is enough.
            if (client.id > 0) {
                dropPendingRowPatches(*db, "clients", client.id);
                insertLegacyOutboxOperation(*db, clock, deviceId, "table.delete", Json{{"id", client.id}},
                                            std::to_string(client.id), "clients");
            } else {
                // Prefers the normalized phone and falls back to the raw one, the same order used
                // when reading the queued payloads.
                const std::string phone = isBlank(client.phone_normalized) ? client.phone : client.phone_normalized;
                dropPendingLegacyClientUpserts(*db, client.id, client.local_client_id.value_or(""), phone);
            }
            db->execute("DELETE FROM clients WHERE id = ?", {client.id});
        },
        TransactionMode::immediate);
}

}  // namespace nurv
