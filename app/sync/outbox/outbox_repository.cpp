/*
 * Writes local changes into the outbox table and counts or lists what still waits there. A payload
 * gets the acting user's id, is hashed and serialized, and then either replaces the content of a
 * never-sent Pending row of its entity or becomes a new row with the next local sequence number.
 * These writes use the connection the caller passes in, so they commit or roll back with the
 * caller's own change, while the counts and the rebind list open the main database themselves.
 * storeOutboxEvent needs the schema to be in place, which enqueueOutboxEvent sees to first.
 */
#include "sync/outbox/outbox_repository.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/value_coercion.h"
#include "sync/outbox/client_photo_outbox_table.h"
#include "sync/outbox/outbox_payload_hash.h"
#include "sync/outbox/outbox_status.h"
#include "sync/outbox/outbox_time.h"

namespace nurv {

namespace {

constexpr std::string_view kActorKey = "_offline_actor_user_id";

// An actor of blanks only counts as none, so such a payload is still given the current user's id.
bool namesActor(const Json& payload) {
    const std::optional<std::string> actor = memberText(payload, kActorKey);
    return actor && !trimText(*actor).empty();
}

}  // namespace

OutboxRepository::OutboxRepository(MainDatabase& database, ActorUserIdProvider actorUserIdProvider, Clock& clock)
    : database_(database), actorUserIdProvider_(std::move(actorUserIdProvider)), clock_(clock) {}

std::string OutboxRepository::nowText() const { return outboxTimeText(clock_.now()); }

std::string OutboxRepository::enqueueOutboxEvent(SqliteDatabase& executor, const std::string& entityId,
                                                 const std::string& entityType, const std::string& eventId,
                                                 const Json& payload, std::int64_t revision,
                                                 const OutboxEnqueueOptions& options) {
    ensureOutboxSchema(executor);
    return storeOutboxEvent(executor, entityId, entityType, eventId, payload, revision, options);
}

std::string OutboxRepository::storeOutboxEvent(SqliteDatabase& executor, const std::string& entityId,
                                               const std::string& entityType, const std::string& eventId,
                                               const Json& payload, std::int64_t revision,
                                               const OutboxEnqueueOptions& options) {
    // Checked before anything is written; the actor id below can only be added as a member of an
    // object.
    if (!payload.is_object()) throw ArgumentError("payload must be an object");
    const std::string now = nowText();

    std::string actor;
    // With no provider, or nobody signed in, the actor stays empty and the payload is stored
    // without one.
    if (actorUserIdProvider_) actor = trimText(actorUserIdProvider_().value_or(std::string()));
    Json stored = payload;
    if (!actor.empty() && !namesActor(payload)) stored[std::string(kActorKey)] = actor;
    // The hash must cover the payload as stored, actor included: claimReceiptProbeBatch hashes the
    // stored payload again and sets the event aside when the two differ.
    const std::string hash = outboxPayloadHash(stored);
    const std::string payloadText = stored.dump();

    // A savepoint inside the caller's transaction (or a transaction of its
    // own when there is none): the sequence number and the row go together.
    return executor.transaction([&]() -> std::string {
        if (options.coalesce) {
            // Only a row that was never sent may take new content. Once first_sent_at is set the
            // server may already know the event id with the old payload.
            const std::optional<Json> older = executor.queryOne(
                "SELECT event_id, created_at FROM next_outbox_events WHERE entity_type = ? AND entity_id = ? AND "
                "status = 'Pending' AND first_sent_at IS NULL ORDER BY created_at ASC LIMIT 1",
                {entityType, entityId});
            if (older) {
                const std::string olderId = (*older)["event_id"].get<std::string>();
                // The older row keeps its event id, creation time and local sequence, so the
                // merged change keeps its place in the queue. Counters and due time start afresh.
                const int changed = executor.execute(
                    "UPDATE next_outbox_events SET operation = ?, payload_json = ?, payload_hash = ?, revision = ?, "
                    "status = 'Pending', updated_at = ?, attempt_count = 0, retry_count = 0, next_attempt_at = NULL, "
                    "failure_class = NULL, last_error = NULL, server_response_json = NULL, lease_expires_at = NULL "
                    "WHERE event_id = ? AND status = 'Pending' AND first_sent_at IS NULL",
                    {options.operation, payloadText, hash, revision, now, olderId});
                // When the row no longer qualifies, control falls through and the change is stored
                // as an event of its own.
                if (changed == 1) return olderId;
            }
            executor.execute(
                "UPDATE next_outbox_events SET status = 'Superseded', updated_at = ? WHERE entity_type = ? AND "
                "entity_id = ? AND status = 'Rejected'",
                {now, entityType, entityId});
        }
        // Taken only after a merge is ruled out, so a merged change uses up no number.
        const std::int64_t sequence = nextOutboxLocalSequence(executor);
        executor.execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, payload_hash, "
            "revision, status, created_at, updated_at, attempt_count, retry_count, local_sequence) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 'Pending', ?, ?, 0, 0, ?)",
            {eventId, entityType, entityId, options.operation, payloadText, hash, revision, now, now, sequence});
        return eventId;
    });
}

// The counter is a single row, created at 0 when absent, so the first number given out is 1 and a
// stored 41 yields 42. The increment comes before the read, so two calls in one transaction get
// different numbers.
std::int64_t OutboxRepository::nextOutboxLocalSequence(SqliteDatabase& executor) {
    executor.execute("INSERT OR IGNORE INTO next_outbox_sequence (singleton, last_value) VALUES (1, 0)");
    executor.execute("UPDATE next_outbox_sequence SET last_value = last_value + 1 WHERE singleton = 1");
    const std::optional<Json> row =
        executor.queryOne("SELECT last_value FROM next_outbox_sequence WHERE singleton = 1 LIMIT 1");
    if (!row) throw StateError("Outbox local sequence is not initialized");
    return readRowInteger(*row, "last_value");
}

std::int64_t OutboxRepository::countPendingOutboxEvents() {
    const std::shared_ptr<SqliteDatabase> db = openWithSchema();
    return coerceToIntegerOrZero(
        db->queryValue("SELECT COUNT(*) FROM next_outbox_events WHERE status IN ('Pending', 'ReceiptVerifiedAbsent')"));
}

std::vector<OutboxEventRecord> OutboxRepository::listUnsentOutboxEventsForRebind() {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    ensureOutboxSchema(*db);
    std::vector<OutboxEventRecord> events;
    for (const Json& row : db->query("SELECT * FROM next_outbox_events WHERE status IN ('Pending', "
                                     "'ReceiptVerifiedAbsent') ORDER BY local_sequence ASC LIMIT 2000")) {
        events.push_back(outboxEventFromRow(row));
    }
    return events;
}

std::int64_t OutboxRepository::countPendingClientPhotos() {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    ensureClientPhotoOutboxTable(*db);
    return coerceToIntegerOrZero(
        db->queryValue("SELECT COUNT(*) AS count FROM client_photo_outbox WHERE status = 'Pending'"));
}

}  // namespace nurv
