#pragma once
// A prepared statement with bound values. Values bind from Json: null,
// booleans (as 0/1), integers, reals, texts and binary values (as blobs).
// Objects and arrays are refused: callers store their JSON text explicitly.

#include "core/base/json.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nurv {

using SqlParams = std::vector<Json>;

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds positional values (?1, ?2 … or ?) or, with an object, named
    // values (:name, @name, $name) after resetting the statement.
    void bind(const SqlParams& params);
    void bindNamed(const Json& named);

    // Advances; true while a row is available.
    bool step();
    // The current row as an object of column name to value, in column order
    // (a later column of the same name replaces an earlier one).
    Json row() const;
    int columnCount() const;

    // One column of the current row, read by index without building the
    // row's object: the reads that know their column list use these.
    bool columnIsNull(int index) const;
    bool columnIsText(int index) const;
    bool columnIsInteger(int index) const;
    std::int64_t columnInt64(int index) const;
    // The column's text (valid until the next step or reset); a number is
    // converted by SQLite, null gives an empty view.
    std::string_view columnText(int index) const;
    // The column as the row's object would hold it.
    Json columnValue(int index) const;
    void reset();

    const std::string& sql() const { return sql_; }

private:
    void bindOne(int index, const Json& value);

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
};

}  // namespace nurv
