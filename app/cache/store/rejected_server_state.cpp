/*
 * Goes through Rejected outbox events with a stored server answer and, where the answer says
 * server_wins, brings the entity's cache rows in line with it. One Reconciler handles the whole
 * batch in a single transaction, adding up changes and noting whether a cash drawer type was among
 * them. An event can tombstone a business operation, quarantine an entity that came without a
 * server payload, or write the server payload. The drawer marker is set last, in the same
 * transaction. The statements here only read the outbox, so a later run can meet the same events;
 * the checks before each write keep it from repeating finished work.
 */
#include "cache/store/rejected_server_state.h"

#include "cache/store/pulled_changes.h"
#include "core/json/lenient_values.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <array>
#include <climits>

namespace nurv {

namespace {

// Passed as the fallback of toIntLenient to tell a missing or unreadable revision from a real one
// such as 0 or 1.
constexpr std::int64_t kUnreadable = INT64_MIN;

// Returns a reference into `object`, or to one shared null when the key is absent, so lookups can
// be chained without presence checks. The object must outlive the reference.
const Json& rejectedServerStateMember(const Json& object, std::string_view key) {
    static const Json kNull;
    const Json* value = findMember(object, key);
    return value != nullptr ? *value : kNull;
}

// Gives nothing for a null, for text that does not parse and for JSON that is not an object, such
// as "[]".
std::optional<Json> rejectedServerStateDecodeObject(const Json& stored) {
    if (stored.is_null()) return std::nullopt;
    std::optional<Json> decoded = tryParseJson(jsonTextForm(stored));
    if (!decoded || !decoded->is_object()) return std::nullopt;
    return decoded;
}

// Compares exact names, so the type must already be canonical.
bool touchesCashDrawer(const std::string& type) {
    static constexpr std::array<std::string_view, 4> kTypes = {"cash_operations", "cash_shifts", "global_settings",
                                                               "business_operations"};
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

// Replaces the refused local payload entirely: only the id and the quarantine flag remain in the
// tombstone.
Json quarantinePayload(const std::string& id) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["quarantined_after_server_rejection"] = true;
    return payload;
}

// True when the entity has another outbox event that is not final, queued
// before or after the rejected one: that change has not reached the server
// yet, and the server's answer to the rejected one must not overwrite it.
bool hasUnresolvedEvent(SqliteDatabase& db, const std::vector<std::string>& names, const std::string& id) {
    // Rejected is not in this list, so the event being reconciled does not block itself. The
    // stored columns are trimmed because the id arrives trimmed.
    std::string sql =
        "SELECT 1 FROM next_outbox_events WHERE status IN ('Pending', 'Sending', 'Failed', 'DeadLetter', "
        "'ReceiptProbeInFlight', 'ReceiptVerifiedAbsent', 'ReceiptIdentityMismatch') AND "
        "trim(entity_id) = ? AND trim(entity_type) IN (";
    // The id is bound first because its placeholder comes before the type list; two names extend
    // that list to "?, ?".
    SqlParams params = {id};
    for (std::size_t i = 0; i < names.size(); ++i) {
        sql += i == 0 ? "?" : ", ?";
        params.push_back(names[i]);
    }
    sql += ") LIMIT 1";
    return db.queryOne(sql, params).has_value();
}

// Lives for one transaction and handles the events one by one; changed() and touched() hold the
// totals over all of them.
class Reconciler {
public:
    Reconciler(EntityCacheStore& store, SqliteDatabase& db, std::string now)
        : store_(store), db_(db), now_(std::move(now)) {}

    void reconcile(const Json& event) {
        const std::optional<Json> answer =
            rejectedServerStateDecodeObject(rejectedServerStateMember(event, "server_response_json"));
        // A missing, unreadable or different resolution leaves the cache as it is.
        if (!answer || jsonTextForm(rejectedServerStateMember(*answer, "resolution")) != "server_wins") return;
        const std::string type = canonicalEntityType(jsonTextForm(rejectedServerStateMember(event, "entity_type")));
        const std::string id = trimText(jsonTextForm(rejectedServerStateMember(event, "entity_id")));
        if (type.empty() || id.empty()) return;
        const std::vector<std::string> names = entityTypeWithAliases(type);
        // Must come before every write below. The aliases are included because a pending event may
        // be queued under another name of the same type.
        if (hasUnresolvedEvent(db_, names, id)) return;

        // A refused operation is tombstoned whatever payload the server sent, and the cached
        // payload stays in the row.
        if (type == "business_operations") {
            // A tombstone already is the server's state; writing it again
            // would only move its times and mark the reports stale.
            count(db_.execute("UPDATE next_entity_cache SET operation = 'delete', changed_at = ?, cached_at = ? "
                              "WHERE entity_type = ? AND entity_id = ? AND operation <> 'delete'",
                              {now_, now_, type, id}),
                  true);
            return;
        }

        const Json& sent = rejectedServerStateMember(*answer, "server_payload");
        const Json server = sent.is_object() ? sent : Json::object();
        // A missing payload, one that is not an object and an empty object all count as no server
        // state. A row already deleted keeps its payload and times.
        if (server.empty()) {
            count(db_.execute("UPDATE next_entity_cache SET payload_json = ?, operation = 'delete', changed_at = ?, "
                              "cached_at = ? WHERE entity_type = ? AND entity_id = ? AND operation <> 'delete'",
                              {quarantinePayload(id).dump(), now_, now_, type, id}),
                  touchesCashDrawer(type));
            return;
        }
        writeServerState(type, id, names, server, toIntLenient(rejectedServerStateMember(event, "revision"), 1));
    }

    int changed() const { return changed_; }
    bool touched() const { return touched_; }

private:
    void count(int rows, bool touchesDrawer) {
        // An update that matched no row adds 0 and does not mark the drawer as touched.
        changed_ += rows;
        if (rows > 0 && touchesDrawer) touched_ = true;
    }

    void writeServerState(const std::string& type, const std::string& id, const std::vector<std::string>& names,
                          const Json& server, std::int64_t eventRevision) {
        std::int64_t revision = eventRevision;
        // The payload's own revision wins over the event's: with event revision 4 and payload
        // revision 7 the row gets 7, and without a readable one it gets 4.
        if (const std::int64_t own = toIntLenient(rejectedServerStateMember(server, "revision"), kUnreadable);
            own != kUnreadable) {
            revision = own;
        }

        // The type names go first and the id last, in the order of the placeholders in the query.
        SqlParams params(names.begin(), names.end());
        params.push_back(id);
        const std::vector<Json> rows =
            db_.query("SELECT entity_type, revision, operation, payload_json FROM next_entity_cache WHERE " +
                          entityTypeInClause(names.size()) + " AND entity_id = ?",
                      params);
        // The highest revision is taken over all alias rows, from both the column and the payload.
        // With 5 in the column and 8 in the payload, a server revision of 7 is dropped, while 8
        // goes on, so an equal revision can still replace different local content.
        std::int64_t highest = 0;
        for (const Json& row : rows) {
            highest = std::max(highest, toIntLenient(rejectedServerStateMember(row, "revision"), 0));
            if (const std::optional<Json> payload =
                    rejectedServerStateDecodeObject(rejectedServerStateMember(row, "payload_json"))) {
                highest = std::max(highest, toIntLenient(rejectedServerStateMember(*payload, "revision"), 0));
            }
        }
        if (revision < highest) return;  // the cache already holds a newer state

        Json payload = Json::object();
        // Set before the copy, so a payload without an id gets one and a payload with its own id
        // keeps that.
        payload["id"] = id;
        for (const auto& item : server.items()) payload[item.key()] = item.value();

        // Without this check each run would write the same state again, count it as a change and
        // could mark the drawer for refresh.
        if (holdsExactly(rows, type, revision, payload)) return;

        // The record is written under the canonical type, so rows under other names would remain
        // as duplicates of the entity. Trimming serves only the comparison; the delete binds the
        // type as stored, so that it matches the row.
        for (const Json& row : rows) {
            const std::string stored = trimText(jsonTextForm(rejectedServerStateMember(row, "entity_type")));
            if (!stored.empty() && stored != type) {
                db_.execute("DELETE FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?",
                            {rejectedServerStateMember(row, "entity_type"), id});
            }
        }
        EntityCacheWriteOptions options;
        options.revision = revision;
        store_.writeEntityCacheRecord(db_, now_, id, type, "upsert", payload, options);
        // Counts the entity once; the alias rows removed above are not added.
        count(1, touchesCashDrawer(type));
    }

    // The only row of the entity is the live canonical one with this
    // revision and this payload: nothing to write.
    static bool holdsExactly(const std::vector<Json>& rows, const std::string& type, std::int64_t revision,
                             const Json& payload) {
        // With several rows there are aliases to remove, so the write must go ahead even if one
        // row already matches.
        if (rows.size() != 1) return false;
        const Json& row = rows.front();
        if (jsonTextForm(rejectedServerStateMember(row, "entity_type")) != type) return false;
        if (jsonTextForm(rejectedServerStateMember(row, "operation")) != "upsert") return false;
        if (toIntLenient(rejectedServerStateMember(row, "revision"), kUnreadable) != revision) return false;
        const std::optional<Json> stored =
            rejectedServerStateDecodeObject(rejectedServerStateMember(row, "payload_json"));
        return stored && *stored == payload;
    }

    EntityCacheStore& store_;
    SqliteDatabase& db_;
    std::string now_;
    int changed_ = 0;
    bool touched_ = false;
};

}  // namespace

int applyRejectedServerState(EntityCacheStore& store, std::string_view pointScope) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    if (!db->tableExists("next_outbox_events")) return 0;
    const std::vector<Json> events = db->query(
        "SELECT entity_type, entity_id, revision, server_response_json FROM next_outbox_events "
        "WHERE status = 'Rejected' AND server_response_json IS NOT NULL");
    if (events.empty()) return 0;

    // One time serves all rows of the batch and the marker value.
    const std::string now = store.clock().now().toUtc().toIso8601();
    // The immediate mode takes the write lock at the start, so no other connection can queue an
    // event between the unresolved check and the cache write.
    return db->transaction(
        [&] {
            Reconciler reconciler(store, *db, now);
            for (const Json& event : events) reconciler.reconcile(event);
            // Inside the transaction, so the marker and the cache changes that call for it are
            // committed together.
            if (reconciler.touched()) markCashDrawerRefreshPending(*db, pointScope, now + "|reconcile");
            return reconciler.changed();
        },
        TransactionMode::immediate);
}

}  // namespace nurv
