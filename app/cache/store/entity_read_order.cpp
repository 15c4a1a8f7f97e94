/*
 * Ranks cache rows in memory by the keys a database query would sort on. Columns of a statement
 * row become tagged values, two such values compare in ascending order, and the key comparison
 * turns that round to put the greatest first.
 */
#include "cache/store/entity_read_order.h"

#include <string_view>

namespace nurv {

int compareSqliteSortValues(const SqliteSortValue& a, const SqliteSortValue& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
        case SqliteSortValue::Kind::null:
            return 0;
        case SqliteSortValue::Kind::integer:
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        case SqliteSortValue::Kind::text:
            // Byte by byte as unsigned, then the shorter first: memcmp, as
            // SQLite's BINARY collation.
            return std::string_view(a.text).compare(b.text);
    }
    return 0;
}

std::optional<SqliteSortValue> readSqliteSortValue(const SqliteStatement& row, int index) {
    SqliteSortValue value;
    // A null column is a valid sort value, returned with the default kind; the empty optional is
    // kept for kinds that are not compared here.
    if (row.columnIsNull(index)) return value;
    if (row.columnIsInteger(index)) {
        value.kind = SqliteSortValue::Kind::integer;
        value.integer = row.columnInt64(index);
        return value;
    }
    if (row.columnIsText(index)) {
        value.kind = SqliteSortValue::Kind::text;
        value.text = std::string(row.columnText(index));
        return value;
    }
    return std::nullopt;
}

bool comesFirstInReadOrder(const EntityReadOrderKey& a, const EntityReadOrderKey& b) {
    // Every column newest (greatest) first.
    for (const auto column :
         {&EntityReadOrderKey::changedAt, &EntityReadOrderKey::revision, &EntityReadOrderKey::cachedAt}) {
        // The first column that differs decides: with equal change times, integer revisions 10 and
        // 9 give order 1, so the row with 10 comes first.
        const int order = compareSqliteSortValues(a.*column, b.*column);
        if (order != 0) return order > 0;
    }
    return a.rowid > b.rowid;
}

}  // namespace nurv
