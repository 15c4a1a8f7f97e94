#pragma once

// One prepared plain sqlite3 statement of a benchmark's peer, finalized when
// it goes out of scope, with the few binds and reads the peers use.

#include <sqlite3.h>

#include <sstream>
#include <string>

namespace nurv::bench {

struct RawStatement {
    sqlite3_stmt* stmt = nullptr;
    RawStatement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr); }
    ~RawStatement() { sqlite3_finalize(stmt); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    void text(int index, const std::string& value) {
        sqlite3_bind_text(stmt, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    std::string column(int index) const {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
        return value != nullptr ? value : "";
    }
};

// The rows of the cache, the outbox and the meta table, as "N N N".
inline std::string tableRowCounts(sqlite3* db) {
    std::string rows;
    for (const char* sql : {"SELECT COUNT(*) FROM next_entity_cache", "SELECT COUNT(*) FROM next_outbox_events",
                            "SELECT COUNT(*) FROM app_meta"}) {
        RawStatement count(db, sql);
        sqlite3_step(count.stmt);
        rows += std::to_string(sqlite3_column_int64(count.stmt, 0)) + " ";
    }
    return rows;
}

// The rows written to each table between two tableRowCounts.
inline std::string rowsWritten(const std::string& before, const std::string& after) {
    std::istringstream was(before);
    std::istringstream now(after);
    std::string written;
    long long a = 0;
    long long b = 0;
    while (was >> a && now >> b) written += std::to_string(b - a) + " ";
    return written;
}

// Keeps the cache's rows as they stand on this connection (a temporary
// table), for entityRowsWrittenSinceKept.
inline void keepEntityRows(sqlite3* db) {
    sqlite3_exec(db,
                 "DROP TABLE IF EXISTS temp.kept_rows; CREATE TEMP TABLE kept_rows AS SELECT entity_type, entity_id, "
                 "payload_json, operation FROM next_entity_cache; CREATE INDEX temp.kept_rows_key ON "
                 "kept_rows (entity_type, entity_id)",
                 nullptr, nullptr, nullptr);
}

// The cache rows new or changed since keepEntityRows, by type: "bikes 2
// bookings 1 ", whichever connection wrote them.
inline std::string entityRowsWrittenSinceKept(sqlite3* db) {
    RawStatement written(db,
                         "SELECT c.entity_type, COUNT(*) FROM next_entity_cache c LEFT JOIN temp.kept_rows k ON "
                         "k.entity_type = c.entity_type AND k.entity_id = c.entity_id WHERE k.entity_id IS NULL OR "
                         "k.payload_json IS NOT c.payload_json OR k.operation IS NOT c.operation GROUP BY "
                         "c.entity_type ORDER BY c.entity_type");
    std::string rows;
    while (sqlite3_step(written.stmt) == SQLITE_ROW)
        rows += written.column(0) + " " + std::to_string(sqlite3_column_int64(written.stmt, 1)) + " ";
    return rows;
}

// What a write did to the file: the cache rows it wrote by type, then the
// rows it added to the cache, the outbox and the meta table.
template <typename Write>
std::string rowsAWriteWrote(sqlite3* db, Write&& write) {
    keepEntityRows(db);
    const std::string before = tableRowCounts(db);
    write();
    return entityRowsWrittenSinceKept(db) + "| added " + rowsWritten(before, tableRowCounts(db));
}

}  // namespace nurv::bench
