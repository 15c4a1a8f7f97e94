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

}  // namespace nurv::bench
