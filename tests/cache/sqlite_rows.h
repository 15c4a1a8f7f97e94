#pragma once
// Rows that went through SQLite: a table whose columns have no declared type
// keeps every value's storage class (integer, real, text, null), so the
// readers see what old or inconsistent stored rows hold.

#include "core/base/json.h"
#include "core/database/main_schema.h"
#include "core/sqlite/sqlite_database.h"

#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {

// Stores each object in one untyped table (the union of their keys as
// columns; a missing key is stored as NULL) and reads the rows back in order.
inline std::vector<Json> throughUntypedTable(const std::vector<Json>& rows) {
    std::vector<std::string> columns;
    for (const Json& row : rows) {
        for (const auto& item : row.items()) {
            if (std::find(columns.begin(), columns.end(), item.key()) == columns.end()) columns.push_back(item.key());
        }
    }
    auto db = SqliteDatabase::open(":memory:");
    std::string list, marks;
    for (const std::string& column : columns) {
        list += (list.empty() ? "" : ", ") + ("\"" + column + "\"");
        marks += marks.empty() ? "?" : ", ?";
    }
    db->executeScript("CREATE TABLE t (seq INTEGER PRIMARY KEY, " + list + ")");
    for (const Json& row : rows) {
        SqlParams values;
        for (const std::string& column : columns) values.push_back(row.contains(column) ? row.at(column) : Json());
        db->execute("INSERT INTO t (" + list + ") VALUES (" + marks + ")", values);
    }
    std::vector<Json> read = db->query("SELECT " + list + " FROM t ORDER BY seq");
    return read;
}

inline Json throughUntypedTable(const Json& row) { return throughUntypedTable(std::vector<Json>{row}).front(); }

// An in-memory main database with the whole main schema.
inline std::shared_ptr<SqliteDatabase> openMainSchemaInMemory() {
    auto db = SqliteDatabase::open(":memory:");
    ensureMainSchema(*db);
    return db;
}

}  // namespace nurv::testing
