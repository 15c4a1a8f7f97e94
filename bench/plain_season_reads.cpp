/*
 * Does the reading, writing and summing around the analytics tables with bare sqlite3 calls. One
 * function decodes the payloads of the source rows, and another sums the aggregates between two
 * dates; both return a number that depends on what was read. PlainTableRows copies a table into
 * memory when constructed and can later put those rows back, and writePlainProjection does this
 * for two such copies inside one transaction.
 */
#include "plain_season_reads.h"

#include "core/base/json.h"
#include "core/database/analytics_fact_keys.h"

#include <string>

namespace nurv::bench {

// Walks the cache rows of the listed types and adds up the top-level sizes of their payloads. A
// NULL payload is read as an empty object and adds 0.
std::size_t readPlainSourceRows(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, payload_json, entity_type, operation, revision, changed_at, parent_id, "
                       "cached_at FROM next_entity_cache WHERE entity_type IN ('bikes', 'cash/operations', "
                       "'cash/shifts', 'cash_operations', 'cash_shifts', 'clients', 'employees', 'parts', "
                       "'rental_items', 'rental_points', 'rentals', 'repair_parts', 'repair_services', 'repairs', "
                       "'services')",
                       -1, &stmt, nullptr);
    std::size_t members = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const char* payload = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        members += Json::parse(payload ? payload : "{}", nullptr, false).size();
    }
    sqlite3_finalize(stmt);
    return members;
}

// Takes the column names from the prepared statement, so they are known even when the table has no
// rows.
PlainTableRows::PlainTableRows(sqlite3* db, const char* table) : table_(table) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table_).c_str(), -1, &stmt, nullptr);
    const int count = sqlite3_column_count(stmt);
    for (int c = 0; c < count; ++c) columns_.emplace_back(sqlite3_column_name(stmt, c));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // A column value belongs to the statement and is valid only until the next step, so each
        // one is duplicated. The copy keeps its SQLite type, and this object owns it until the
        // destructor frees it.
        for (int c = 0; c < count; ++c) values_.push_back(sqlite3_value_dup(sqlite3_column_value(stmt, c)));
    }
    sqlite3_finalize(stmt);
}

PlainTableRows::~PlainTableRows() {
    for (sqlite3_value* value : values_) sqlite3_value_free(value);
}

// Builds the insert from the held column names: columns a and b give (a, b) VALUES (?, ?). Naming
// them ties each value to its column by name.
void PlainTableRows::replaceTableRows(sqlite3* db) const {
    sqlite3_exec(db, ("DELETE FROM " + table_).c_str(), nullptr, nullptr, nullptr);
    std::string sql = "INSERT INTO " + table_ + " (";
    std::string marks;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        sql += (c ? ", " : "") + columns_[c];
        marks += c ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    // The values lie in one flat vector, so at jumps by a whole row: with 3 columns, the second
    // row starts at index 3. An empty table was copied as no values, and only the delete takes
    // effect.
    for (std::size_t at = 0; at < values_.size(); at += columns_.size()) {
        for (std::size_t c = 0; c < columns_.size(); ++c)
            sqlite3_bind_value(stmt, static_cast<int>(c + 1), values_[at + c]);
        sqlite3_step(stmt);
        // A stepped statement has to be reset before its parameters can be bound again for the
        // next row.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

// BEGIN IMMEDIATE takes the write lock before the first delete, and the single commit makes both
// tables change together for other connections. The result is the number of rows held in the two
// copies.
std::size_t writePlainProjection(sqlite3* db, const PlainTableRows& contributions, const PlainTableRows& daily) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    contributions.replaceTableRows(db);
    daily.replaceTableRows(db);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return contributions.rowCount() + daily.rowCount();
}

std::int64_t plainMonthAggregates(sqlite3* db, const char* from, const char* to) {
    // Built once, on the first call, with one summed column per fact key; COALESCE turns a sum
    // over only NULLs into 0.
    static const std::string daily = [] {
        std::string sql = "SELECT point_id";
        for (std::string_view key : analyticsDailyFactKeys)
            sql += ", COALESCE(SUM(" + std::string(key) + "), 0) AS " + std::string(key);
        return sql + " FROM next_analytics_daily WHERE business_date BETWEEN ?1 AND ?2 GROUP BY point_id";
    }();
    // The inner select has no date condition, so a client counts as returning by all recorded
    // rentals: one in this period and one a year earlier are enough. The outer dates only require
    // a rental within the period.
    static const std::string returning =
        " FROM next_analytics_contributions WHERE rental_count > 0 AND client_key IS NOT NULL AND client_key <> '' "
        "AND business_date BETWEEN ?1 AND ?2 AND client_key IN (SELECT client_key FROM next_analytics_contributions "
        "WHERE rental_count > 0 AND client_key IS NOT NULL AND client_key <> '' GROUP BY client_key HAVING "
        "SUM(rental_count) > 1)";
    static const std::string perPoint =
        "SELECT point_id, COUNT(DISTINCT client_key)" + returning + " GROUP BY point_id";
    static const std::string allPoints = "SELECT COUNT(DISTINCT client_key)" + returning;
    std::int64_t total = 0;
    // A client returning at two points adds 1 for each in the per-point query and 1 in the overall
    // one, 3 in all.
    for (const std::string* sql : {&daily, &perPoint, &allPoints}) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql->c_str(), -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, from, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, to, -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(stmt);
            // Column 0 is the point id in the grouped queries and is skipped. The overall count
            // has a single column, which the next line picks up instead.
            for (int c = 1; c < columns; ++c) total += sqlite3_column_int64(stmt, c);
            if (columns == 1) total += sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    return total;
}

}  // namespace nurv::bench
