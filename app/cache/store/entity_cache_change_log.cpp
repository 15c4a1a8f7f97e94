/*
 * Keeps a per-connection log of written cache rows and answers what changed since a position. A
 * reader calls start, reads its data, then passes the position to changesSince and goes on from
 * the one returned; trim discards what is no longer needed. Each doubt about completeness ends in
 * no answer, which is different from an empty list of changes.
 */
#include "cache/store/entity_cache_change_log.h"

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

namespace nurv {

namespace {

// The serial row also keeps how far the log was trimmed, and the serial at
// which this connection installed it. Inside the triggers the names are not
// qualified (SQLite refuses that there); a temporary name comes first.
constexpr const char* kInstallScript = R"sql(
CREATE TEMP TABLE IF NOT EXISTS nurv_cache_write_serial (
  serial INTEGER NOT NULL, trimmed INTEGER NOT NULL, installed INTEGER NOT NULL);
INSERT INTO temp.nurv_cache_write_serial (serial, trimmed, installed)
  SELECT 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM temp.nurv_cache_write_serial);
CREATE TEMP TABLE IF NOT EXISTS nurv_cache_written_rows (
  entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, serial INTEGER NOT NULL,
  PRIMARY KEY (entity_type, entity_id));
CREATE INDEX IF NOT EXISTS temp.nurv_cache_written_rows_serial ON nurv_cache_written_rows (serial);
CREATE TEMP TRIGGER IF NOT EXISTS nurv_cache_written_insert AFTER INSERT ON main.next_entity_cache
BEGIN
  UPDATE nurv_cache_write_serial SET serial = serial + 1;
  INSERT OR REPLACE INTO nurv_cache_written_rows (entity_type, entity_id, serial)
    VALUES (NEW.entity_type, NEW.entity_id, (SELECT serial FROM nurv_cache_write_serial));
END;
CREATE TEMP TRIGGER IF NOT EXISTS nurv_cache_written_update AFTER UPDATE ON main.next_entity_cache
BEGIN
  UPDATE nurv_cache_write_serial SET serial = serial + 1;
  INSERT OR REPLACE INTO nurv_cache_written_rows (entity_type, entity_id, serial)
    VALUES (OLD.entity_type, OLD.entity_id, (SELECT serial FROM nurv_cache_write_serial));
  INSERT OR REPLACE INTO nurv_cache_written_rows (entity_type, entity_id, serial)
    VALUES (NEW.entity_type, NEW.entity_id, (SELECT serial FROM nurv_cache_write_serial));
END;
CREATE TEMP TRIGGER IF NOT EXISTS nurv_cache_written_delete AFTER DELETE ON main.next_entity_cache
BEGIN
  UPDATE nurv_cache_write_serial SET serial = serial + 1;
  INSERT OR REPLACE INTO nurv_cache_written_rows (entity_type, entity_id, serial)
    VALUES (OLD.entity_type, OLD.entity_id, (SELECT serial FROM nurv_cache_write_serial));
END;
)sql";

// Looks for the trigger that the script creates last, so finding it means the statements before it
// ran as well. Temporary objects belong to one connection, so a new connection reads as not
// installed.
bool installed(SqliteDatabase& db) {
    return !db.queryValue("SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND name = ?",
                          {std::string("nurv_cache_written_delete")})
                .is_null();
}

// Pairs this connection's serial with the file's generation; changesSince compares how far the two
// have moved, so they must be read together.
EntityCacheLogPosition positionNow(EntityCacheStore& store, SqliteDatabase& db) {
    const Json serial = db.queryValue("SELECT serial FROM temp.nurv_cache_write_serial");
    return {serial.is_number_integer() ? serial.get<std::int64_t>() : 0, store.reportSourceGeneration()};
}

}  // namespace

EntityCacheLogPosition EntityCacheChangeLog::start(EntityCacheStore& store) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    // On a second start the log and its marks stay untouched, which keeps the positions of earlier
    // readers valid.
    if (!installed(*db)) {
        db->executeScript(kInstallScript);
        // Nothing written before now is in the log.
        db->execute("UPDATE temp.nurv_cache_write_serial SET installed = serial");
    }
    return positionNow(store, *db);
}

std::optional<EntityCacheChanges> EntityCacheChangeLog::changesSince(EntityCacheStore& store,
                                                                     const EntityCacheLogPosition& from,
                                                                     std::size_t limit) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    if (!installed(*db)) return std::nullopt;
    const std::optional<Json> marks = db->queryOne("SELECT trimmed, installed FROM temp.nurv_cache_write_serial");
    if (!marks) return std::nullopt;
    // With trimmed at 40, a reader at 40 needs entries from 41 on and is served; one at 39 would
    // miss an entry and gets none. The installed mark works the same way.
    if (from.serial < (*marks)["trimmed"].get<std::int64_t>() ||
        from.serial < (*marks)["installed"].get<std::int64_t>())
        return std::nullopt;
    EntityCacheChanges changes;
    // Taken before the rows are read: a write in between would then be reported again at the next
    // look instead of being lost.
    changes.position = positionNow(store, *db);
    // A missing counter reads 0 and never moves: nothing can be told then.
    if (from.generation <= 0 || changes.position.generation <= 0) return std::nullopt;
    // From serial 10 and generation 50, a move to 13 and 53 matches. A move to 13 and 55 means two
    // writes came from elsewhere, and the log does not know their rows.
    if (changes.position.serial - from.serial != changes.position.generation - from.generation) return std::nullopt;
    // Nothing was written, so the answer is an empty list with the current position, not a
    // refusal.
    if (changes.position.serial == from.serial) return changes;
    const auto limitValue = static_cast<std::int64_t>(limit);
    // Asks for one row more than allowed to notice an overflow: with a limit of 100, 100 rows are
    // returned, while a 101st makes the answer none. Distinct rows count, not writes.
    db->forEachStatementRow(
        "SELECT entity_type, entity_id FROM temp.nurv_cache_written_rows WHERE serial > ? ORDER BY serial LIMIT ?",
        {from.serial, limitValue + 1}, [&](const SqliteStatement& row) {
            changes.rows.push_back({std::string(row.columnText(0)), std::string(row.columnText(1))});
        });
    if (changes.rows.size() > limit) return std::nullopt;
    return changes;
}

void EntityCacheChangeLog::trim(EntityCacheStore& store, const EntityCacheLogPosition& upTo) {
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    if (!installed(*db)) return;
    // One transaction, so entries are never gone while the trimmed mark still claims they are
    // there.
    db->transaction([&] {
        db->execute("DELETE FROM temp.nurv_cache_written_rows WHERE serial <= ?", {upTo.serial});
        // The maximum keeps the mark from moving back: trimming to 30 after 40 leaves 40, as the
        // entries up to 40 are already deleted.
        db->execute("UPDATE temp.nurv_cache_write_serial SET trimmed = max(trimmed, ?)", {upTo.serial});
    });
}

}  // namespace nurv
