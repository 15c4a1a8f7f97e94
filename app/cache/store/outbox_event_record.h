#pragma once
// One row of next_outbox_events as the outbox and the operations journal
// read it, and the listing of the most recent events.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;
class SqliteDatabase;

struct OutboxEventRecord {
    std::string event_id;
    std::string entity_type;
    std::string entity_id;
    std::string operation = "upsert";
    Json payload = Json::object();
    std::string payload_hash;
    std::int64_t revision = 1;
    std::string status = "Pending";
    Instant created_at;  // the epoch when absent or unreadable
    Instant updated_at;
    std::int64_t attempt_count = 0;
    std::int64_t retry_count = 0;
    std::int64_t local_sequence = 0;
    std::int64_t recovery_cycle_count = 0;
    std::optional<Instant> first_sent_at;
    std::optional<Instant> next_attempt_at;
    std::optional<std::string> failure_class;
    std::optional<std::string> last_error;
    std::optional<std::string> server_response;
    std::optional<std::string> submit_transport;  // trimmed, lower-cased, never empty
};

// Never fails: missing or unreadable values take the defaults above, and a
// payload that is not a JSON object (or not JSON at all) reads as an empty
// object.
OutboxEventRecord outboxEventFromRow(const Json& row);

// The creation and upgrade pass of the outbox tables, run before every
// access; the same pass that every open of the main database runs.
void ensureOutboxSchema(SqliteDatabase& db);

// The `limit` most recent events, newest created_at first (event_id
// descending on equal times).
std::vector<OutboxEventRecord> listRecentOutboxEvents(MainDatabase& database, int limit = 100);

// The newest event of one entity (created_at, then event_id), however many
// events came after it; nothing when the entity has none.
std::optional<OutboxEventRecord> findNewestOutboxEventOf(MainDatabase& database, const std::string& entityType,
                                                         const std::string& entityId);

}  // namespace nurv
