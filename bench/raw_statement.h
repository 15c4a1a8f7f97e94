#pragma once

// One prepared plain sqlite3 statement of a benchmark's peer, finalized when
// it goes out of scope, with the few binds and reads the peers use.

#include <sqlite3.h>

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

}  // namespace nurv::bench
