#pragma once
// The order in which the row reads of the entity cache give the rows of a
// type other than a cash one: newest first by change time, revision and
// cache time, the later written (higher rowid) first among equals. The
// values are compared as SQLite compares them in that ORDER BY (NULL before
// numbers before text, text byte by byte), so that keys read in pages and
// sorted here stand exactly in the order of the read in one go.

#include "core/sqlite/sqlite_statement.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// One column value of a sort key: the storage classes these columns hold
// (a TEXT column keeps numbers as text, an INTEGER one keeps integers).
struct SqliteSortValue {
    enum class Kind { null, integer, text };  // SQLite's order of the classes
    Kind kind = Kind::null;
    std::int64_t integer = 0;
    std::string text;
};

// Below zero, zero or above zero as `a` sorts before, with or after `b`
// in SQLite's ascending order (BINARY collation).
int compareSqliteSortValues(const SqliteSortValue& a, const SqliteSortValue& b);

// The column at `index` of the current row; none for a real or a blob,
// whose order is left to SQLite itself.
std::optional<SqliteSortValue> readSqliteSortValue(const SqliteStatement& row, int index);

struct EntityReadOrderKey {
    std::int64_t rowid = 0;
    SqliteSortValue changedAt;
    SqliteSortValue revision;
    SqliteSortValue cachedAt;
};

// True when `a` comes before `b` in the read's order; a strict total order,
// as no two rows share a rowid.
bool comesFirstInReadOrder(const EntityReadOrderKey& a, const EntityReadOrderKey& b);

}  // namespace nurv
