/*
 * Steps through one entity type's undeleted rows and parses each payload, returning only the row
 * count. The file overload opens and closes its own connection around the other one, so its cost
 * includes both.
 */
#include "plain_entity_read.h"

#include "core/base/json.h"

#include <benchmark/benchmark.h>

namespace nurv::bench {

std::size_t plainEntityRead(sqlite3* db, const char* type) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, payload_json, revision FROM next_entity_cache WHERE entity_type = ? AND "
                       "operation <> 'delete' ORDER BY changed_at DESC, revision DESC, cached_at DESC",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, type, -1, SQLITE_STATIC);
    std::size_t count = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The column's text stays valid only until the next step, so it is parsed at once.
        // Malformed JSON gives a discarded value instead of throwing, and the row still counts.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        Json payload = Json::parse(text, nullptr, false);
        // Nothing else uses the payload; this keeps the parse from being optimized away.
        benchmark::DoNotOptimize(payload);
        ++count;
    }
    sqlite3_finalize(stmt);
    return count;
}

std::size_t plainEntityRead(const std::string& file, const char* type) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::size_t count = plainEntityRead(db, type);
    sqlite3_close(db);
    return count;
}

}  // namespace nurv::bench
