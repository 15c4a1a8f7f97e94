/*
 * Writes cache and outbox rows through bare prepared statements, as the baseline for the same
 * writes made by the cache itself. The entity type decides which projection versions and derived
 * columns a new cache row gets. Neither writer opens a transaction, so outside one begun by the
 * caller each statement commits by itself.
 */
#include "raw_entity_rows.h"

#include "cache/store/entity_row_projection.h"

namespace nurv::bench {

namespace {

// These types take the ledger's own timeline projection version in a new row; the others take the
// general one.
bool isRawLedgerType(const std::string& type) {
    return type == "business_operations" || type == "financial_transactions" || type == "financial_postings";
}

// Only these types get a business_date and the cash projection version.
bool isRawCashType(const std::string& type) { return type == "cash_operations" || type == "cash_shifts"; }

}  // namespace

// Tries the update first and inserts only when it touched no row. An existing row gets a new
// payload, times and a revision one higher, but keeps its stored parent, point and derived
// columns: `parent` and `pointId` count for an insert alone.
void upsertRawEntityRow(sqlite3* db, const std::string& type, const std::string& id, const std::string& payload,
                        const char* parent, const char* pointId, const char* at) {
    RawStatement update(db,
                        "UPDATE next_entity_cache SET payload_json = ?, operation = 'upsert', revision = revision + "
                        "1, changed_at = ?, cached_at = ? WHERE entity_type = ? AND entity_id = ?");
    sqlite3_bind_text(update.stmt, 1, payload.c_str(), -1, SQLITE_TRANSIENT);
    // Bound without a copy, so `at` must stay valid until the statement is finalized at the end of
    // this function.
    sqlite3_bind_text(update.stmt, 2, at, -1, SQLITE_STATIC);
    sqlite3_bind_text(update.stmt, 3, at, -1, SQLITE_STATIC);
    sqlite3_bind_text(update.stmt, 4, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update.stmt, 5, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(update.stmt);
    if (sqlite3_changes(db) > 0) return;
    // With its derived columns at their current versions, as the cache
    // writes a row: a row without them would be one an older version left,
    // which the readers also look for by its payload.
    RawStatement insert(db,
                        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
                        "point_id, changed_at, cached_at, parent_id, timeline_at, timeline_projection_version, "
                        "lifecycle_projection_version, business_date, cache_projection_version) VALUES (?, ?, ?, "
                        "'upsert', 1, ?, ?, ?, ?, ?6, ?8, ?9, ?10, ?11)");
    sqlite3_bind_text(insert.stmt, 1, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 3, payload.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 4, pointId, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.stmt, 5, at, -1, SQLITE_STATIC);
    // Parameter 6 is used twice in the SQL, for cached_at and again for timeline_at, which is why
    // the later parameters are numbered explicitly.
    sqlite3_bind_text(insert.stmt, 6, at, -1, SQLITE_STATIC);
    // An unbound parameter is NULL in sqlite, so a null parent leaves parent_id NULL.
    if (parent != nullptr) sqlite3_bind_text(insert.stmt, 7, parent, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert.stmt, 8,
                     isRawLedgerType(type) ? kLedgerTimelineProjectionVersion : kTimelineProjectionVersion);
    sqlite3_bind_int(insert.stmt, 9, kLifecycleProjectionVersion);
    if (isRawCashType(type)) {
        // Binds the first 10 bytes as the date: "2025-04-01T09:00:00Z" gives "2025-04-01". `at`
        // must therefore be at least that long.
        sqlite3_bind_text(insert.stmt, 10, at, 10, SQLITE_STATIC);
        sqlite3_bind_int(insert.stmt, 11, kCashProjectionVersion);
    } else {
        // Parameter 10 stays unbound here, so business_date is NULL.
        sqlite3_bind_int(insert.stmt, 11, 0);
    }
    sqlite3_step(insert.stmt);
}

// The subquery numbers the event within the insert itself: 1 in an empty table, 42 when the
// highest local_sequence is 41. The event id derives from the operation id alone, so a repeated id
// gives the same event id again.
void insertRawOutboxRow(sqlite3* db, const std::string& id, const std::string& payload, const char* at) {
    RawStatement insert(db,
                        "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, "
                        "payload_hash, revision, status, created_at, updated_at, attempt_count, retry_count, "
                        "local_sequence) VALUES (?, 'business_operations', ?, 'upsert', ?, '', 1, 'Pending', ?, ?, 0, "
                        "0, (SELECT COALESCE(MAX(local_sequence), 0) + 1 FROM next_outbox_events))");
    const std::string eventId = "raw-" + id;
    sqlite3_bind_text(insert.stmt, 1, eventId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 3, payload.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 4, at, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.stmt, 5, at, -1, SQLITE_STATIC);
    sqlite3_step(insert.stmt);
}

}  // namespace nurv::bench
