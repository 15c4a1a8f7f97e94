/*
 * Builds the SQL that the legacy readers share. The table name, ordering and extra condition are
 * pasted in as text and must be fixed strings, while the point name and the limit are bound as
 * parameters.
 */
#include "cache/legacy/legacy_cache_reads.h"

#include "core/base/text.h"
#include "core/json/value_coercion.h"

namespace nurv {

std::optional<std::string> legacyPointFilter(const std::string& pointName) {
    std::string trimmed = trimText(pointName);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::vector<Json> readLegacyCacheRows(SqliteDatabase& db, LegacyCacheTable table,
                                      const std::optional<std::string>& pointName, const char* orderBy,
                                      std::int64_t limit) {
    std::string sql = "SELECT * FROM " + std::string(legacyCacheTableName(table));
    SqlParams arguments;
    // A present but empty name would select rows with an empty point_name, so names should come
    // through legacyPointFilter first.
    if (pointName) {
        sql += " WHERE point_name = ?";
        arguments.push_back(*pointName);
    }
    sql += std::string(" ORDER BY ") + orderBy + " LIMIT ?";
    arguments.push_back(limit);
    return db.query(sql, arguments);
}

std::int64_t countLegacyCacheRows(SqliteDatabase& db, LegacyCacheTable table,
                                  const std::optional<std::string>& pointName, const char* extraCondition) {
    std::vector<std::string> conditions;
    SqlParams arguments;
    if (pointName) {
        conditions.emplace_back("point_name = ?");
        arguments.push_back(*pointName);
    }
    // The condition is joined with AND and gets no arguments of its own: it needs its own brackets
    // around an OR and must hold no placeholder.
    if (extraCondition != nullptr) conditions.emplace_back(extraCondition);
    std::string sql = "SELECT COUNT(*) AS count FROM " + std::string(legacyCacheTableName(table));
    if (!conditions.empty()) sql += " WHERE " + joinTexts(conditions, " AND ");
    return firstColumnAsInteger(db.query(sql, arguments));
}

}  // namespace nurv
