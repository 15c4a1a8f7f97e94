#pragma once
// The one read that the legacy cache readers share: all columns of a cache
// table, optionally of one point (point_name = the trimmed name), in a fixed
// order and up to a limit.

#include "cache/legacy/snapshot/legacy_cache_tables.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The trimmed point name, or nothing when it is blank (all points).
std::optional<std::string> legacyPointFilter(const std::string& pointName);

// `orderBy` is one of the readers' own order constants.
std::vector<Json> readLegacyCacheRows(SqliteDatabase& db, LegacyCacheTable table,
                                      const std::optional<std::string>& pointName, const char* orderBy,
                                      std::int64_t limit);

// The rows counted with the point filter and, when given, one of the readers'
// own extra conditions.
std::int64_t countLegacyCacheRows(SqliteDatabase& db, LegacyCacheTable table,
                                  const std::optional<std::string>& pointName, const char* extraCondition = nullptr);

// Reads each row into a record; the first row the reading rejects fails the
// whole list.
template <typename Record>
std::vector<Record> readLegacyRecords(const std::vector<Json>& rows, Record (*read)(const Json&)) {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const Json& row : rows) records.push_back(read(row));
    return records;
}

}  // namespace nurv
