#pragma once
// The temporary main database of the targets that apply answers to it: one
// per process in a temporary folder of its own, emptied of what a target writes
// before each input, and the integrity check after it.

#include "core/database/main_database.h"
#include "core/json/lenient_values.h"

#include "fuzz_support.h"

#include <initializer_list>
#include <string>

namespace nurv::fuzz {

// The data location of a main database in `folder`.
inline AppDataLocation dataLocationIn(const TemporaryFolder& folder) {
    AppDataLocation location;
    location.appDataEnv = folder.path().string();
    location.platformSupportDir = folder.path() / "platform";
    return location;
}

// Empties the tables, and drops the app_meta keys matching the patterns.
inline void emptyTables(SqliteDatabase& db, std::initializer_list<const char*> tables,
                        std::initializer_list<const char*> metaKeyPatterns) {
    db.transaction([&] {
        for (const char* table : tables) db.execute(std::string("DELETE FROM ") + table);
        for (const char* pattern : metaKeyPatterns) db.execute("DELETE FROM app_meta WHERE key LIKE ?", {pattern});
    });
}

// Outbox rows as a document lists them ({"entity_type", "entity_id",
// "payload", "status"}, at most 16), numbered on from `sequence`: the rows
// that protect cached entities from pulled and snapshot rows.
inline void queueOutboxRows(SqliteDatabase& db, const Json& events, std::int64_t& sequence) {
    if (!events.is_array()) return;
    std::size_t count = 0;
    for (const Json& event : events) {
        if (!event.is_object() || ++count > 16) break;
        ++sequence;
        const Json& payload = event.contains("payload") ? event["payload"] : Json();
        db.execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
            "status, created_at, updated_at, local_sequence) VALUES (?, ?, ?, ?, 'h', ?, 'c', 'u', ?)",
            {"ev-" + std::to_string(sequence), jsonTextForm(event.value("entity_type", Json())),
             jsonTextForm(event.value("entity_id", Json())), payload.is_string() ? payload : Json(payload.dump()),
             jsonTextForm(event.value("status", Json("Pending"))), sequence});
    }
}

inline std::optional<std::int64_t> storedSyncCursor(SqliteDatabase& db) {
    const std::optional<Json> row = db.queryOne("SELECT value FROM app_meta WHERE key = 'next_sync_cursor'");
    if (!row) return std::nullopt;
    return toIntLenient((*row)["value"], 0);
}

inline void requireIntegrity(SqliteDatabase& db) {
    const Json verdict = db.queryValue("PRAGMA integrity_check");
    require(verdict == "ok", "integrity check: " + jsonTextForm(verdict));
}

}  // namespace nurv::fuzz
