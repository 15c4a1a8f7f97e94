#pragma once
// Helpers for the main database tests: a raw second connection (the shared
// connection layer would hand out the same one) and ways to damage a file.

#include "core/base/clock.h"
#include "core/database/main_database_open.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace nurv::testing {

class RawConnection {
public:
    explicit RawConnection(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "open " << path;
    }
    ~RawConnection() { sqlite3_close(db_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
        }
        sqlite3_free(error);
    }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A database file at this build's version with three live entity cache
// rows of one rental; closed afterwards.
inline void createCurrentFileWithRentalItems(const std::filesystem::path& path, Clock& clock) {
    auto db = SqliteDatabase::open(path);
    runMainDatabaseOpenSequence(*db, clock);
    for (const char* id : {"item-1", "item-2", "item-3"}) {
        db->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at, parent_id) "
            "VALUES ('rental_items', ?, '{}', '2026-01-01T00:00:00Z', 'r1')",
            {id});
    }
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rewrites the stored definition of a schema object. The file then holds
// b-tree content built for the old definition; SQLite reads the new one
// after the connection reopens.
inline void rewriteStoredSql(const std::filesystem::path& path, const std::string& name, const std::string& from,
                             const std::string& to) {
    RawConnection raw(path);
    raw.exec("PRAGMA writable_schema = ON");
    raw.exec("UPDATE sqlite_master SET sql = replace(sql, '" + from + "', '" + to + "') WHERE name = '" + name + "'");
    raw.exec("PRAGMA writable_schema = OFF");
}

// Leaves `idx_next_timeline_parent` without entries for two new rows and
// with a stale entry for a deleted one, so that the check reports missing
// rows and a wrong entry count of that index, and nothing else. The index is
// briefly redefined with a condition no row meets, so the writes skip it,
// then given back its real definition. Needs at least one live row.
inline void damageTimelineParentIndex(const std::filesystem::path& path) {
    rewriteStoredSql(path, "idx_next_timeline_parent", "operation <> ''delete''", "operation = ''never''");
    {
        RawConnection raw(path);
        raw.exec(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at, parent_id) VALUES "
            "('rental_items', 'late-1', '{}', '2026-01-01T00:00:00Z', 'r1'), "
            "('rental_items', 'late-2', '{}', '2026-01-01T00:00:00Z', 'r1')");
        raw.exec("DELETE FROM next_entity_cache WHERE entity_id = 'item-1'");
    }
    rewriteStoredSql(path, "idx_next_timeline_parent", "operation = ''never''", "operation <> ''delete''");
}

// A NULL where the table declares NOT NULL: a finding about the table's
// rows, not about an index.
inline void storeNullPayload(const std::filesystem::path& path) {
    rewriteStoredSql(path, "next_entity_cache", "payload_json TEXT NOT NULL", "payload_json TEXT");
    {
        RawConnection raw(path);
        raw.exec(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at) VALUES "
            "('clients', 'broken', NULL, '2026-01-01T00:00:00Z')");
    }
    rewriteStoredSql(path, "next_entity_cache", "payload_json TEXT,", "payload_json TEXT NOT NULL,");
}

// Overwrites the cell content of the entity cache table's root page (the
// end of the page, where its rows lie) with bytes that no record reads
// from, after the write-ahead log has been folded into the file: a torn or
// scribbled page of the table itself.
inline void scribbleOverEntityCacheRootPage(const std::filesystem::path& path) {
    int rootPage = 0;
    int pageSize = 0;
    {
        RawConnection raw(path);
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw.handle(),
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE "
                           "name = 'next_entity_cache'",
                           -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            rootPage = sqlite3_column_int(stmt, 0);
            pageSize = sqlite3_column_int(stmt, 1);
        }
        sqlite3_finalize(stmt);
    }
    ASSERT_GT(rootPage, 0);
    ASSERT_GT(pageSize, 512);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    const std::streamoff pageEnd = static_cast<std::streamoff>(rootPage) * pageSize;
    file.seekp(pageEnd - 256);
    const std::string garbage(256, '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

}  // namespace nurv::testing
