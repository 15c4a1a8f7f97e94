#include "raw_entity_rows.h"

namespace nurv::bench {

void upsertRawEntityRow(sqlite3* db, const std::string& type, const std::string& id, const std::string& payload,
                        const char* parent, const char* pointId, const char* at) {
    RawStatement update(db,
                        "UPDATE next_entity_cache SET payload_json = ?, operation = 'upsert', revision = revision + "
                        "1, changed_at = ?, cached_at = ? WHERE entity_type = ? AND entity_id = ?");
    sqlite3_bind_text(update.stmt, 1, payload.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update.stmt, 2, at, -1, SQLITE_STATIC);
    sqlite3_bind_text(update.stmt, 3, at, -1, SQLITE_STATIC);
    sqlite3_bind_text(update.stmt, 4, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update.stmt, 5, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(update.stmt);
    if (sqlite3_changes(db) > 0) return;
    RawStatement insert(db,
                        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, "
                        "point_id, changed_at, cached_at, parent_id) VALUES (?, ?, ?, 'upsert', 1, ?, ?, ?, ?)");
    sqlite3_bind_text(insert.stmt, 1, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 3, payload.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 4, pointId, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.stmt, 5, at, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.stmt, 6, at, -1, SQLITE_STATIC);
    if (parent != nullptr) sqlite3_bind_text(insert.stmt, 7, parent, -1, SQLITE_TRANSIENT);
    sqlite3_step(insert.stmt);
}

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
