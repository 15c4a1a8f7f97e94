/*
 * Turns the table constants into SQL and runs it. Creating a table and adding a column to an older
 * file read the same declarations, and a name that the definition lacks raises an ArgumentError
 * before any SQL is built from it. addColumnsIfMissing leaves the ALTER itself to
 * addMainSchemaColumnIfMissing, which checks the names and looks at the table once more. Nothing
 * here alters or drops an existing column or index.
 */
#include "core/database/main_schema_definition.h"

#include "core/base/errors.h"
#include "core/database/main_schema.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>

namespace nurv {

// Builds one line per column, then one per constraint. A table t with column id TEXT and
// constraint PRIMARY KEY (id) gives "CREATE TABLE IF NOT EXISTS t (", "  id TEXT,", "  PRIMARY KEY
// (id)" and ")".
std::string createTableSql(const MainSchemaTable& table) {
    std::string sql = "CREATE TABLE IF NOT EXISTS ";
    sql += table.name;
    sql += " (\n";
    bool first = true;
    auto addLine = [&](std::string_view line) {
        // The comma goes before each line but the first, so none is left before the closing
        // bracket, where SQLite would reject it.
        if (!first) sql += ",\n";
        first = false;
        sql += "  ";
        sql += line;
    };
    for (const MainSchemaColumn& column : table.columns) {
        addLine(std::string(column.name) + " " + std::string(column.declaration));
    }
    // SQLite's grammar wants table constraints after the last column, so this loop cannot move up.
    for (std::string_view constraint : table.constraints) addLine(constraint);
    sql += "\n)";
    return sql;
}

std::string_view columnDeclaration(const MainSchemaTable& table, std::string_view column) {
    for (const MainSchemaColumn& candidate : table.columns) {
        if (candidate.name == column) return candidate.declaration;
    }
    throw ArgumentError("Unknown column " + std::string(column) + " of table " + std::string(table.name));
}

// The result refers into the table's own vector, so it is valid only as long as that table; do not
// pass a temporary.
const MainSchemaIndex& tableIndex(const MainSchemaTable& table, std::string_view name) {
    for (const MainSchemaIndex& index : table.indexes) {
        if (index.name == name) return index;
    }
    throw ArgumentError("Unknown index " + std::string(name) + " of table " + std::string(table.name));
}

void createTable(SqliteDatabase& db, const MainSchemaTable& table) { db.executeScript(createTableSql(table)); }

void createIndex(SqliteDatabase& db, const MainSchemaTable& table, std::string_view name) {
    db.executeScript(std::string(tableIndex(table, name).sql));
}

void createIndexes(SqliteDatabase& db, const MainSchemaTable& table) {
    // Each statement carries IF NOT EXISTS, which looks at the name alone. An index whose text
    // changes under its old name therefore stays as it was in existing files; a new shape needs a
    // new name or a DROP first.
    for (const MainSchemaIndex& index : table.indexes) db.executeScript(std::string(index.sql));
}

void addColumnsIfMissing(SqliteDatabase& db, const MainSchemaTable& table,
                         const std::vector<std::string_view>& columns) {
    // The table's columns are read once: the schema passes run before
    // writes, and on a current file every column is there. Adding one column
    // adds no other, so a column found missing here is still missing when
    // its turn comes.
    const std::vector<std::string> present = db.tableColumns(std::string(table.name));
    for (std::string_view column : columns) {
        if (std::find(present.begin(), present.end(), column) != present.end()) continue;
        // The declaration is looked up only for a column that is missing, so a misspelt name in
        // the list throws here, while a file that has all listed columns never gets this far.
        addMainSchemaColumnIfMissing(db, std::string(table.name), std::string(column),
                                     std::string(columnDeclaration(table, column)));
    }
}

// The list is built on the first call and holds pointers, so the tables are not copied.
// ensureMainSchema does not walk it: a new table needs an entry here and its own creation step in
// the pass.
const std::vector<const MainSchemaTable*>& mainSchemaTables() {
    static const std::vector<const MainSchemaTable*> tables = {
        &kAppMetaTable,
        &kPointsTable,
        &kUsersTable,
        &kClientsTable,
        &kClientPhotoOutboxTable,
        &kInventoryCacheTable,
        &kRentalCacheTable,
        &kBookingsCacheTable,
        &kRepairCacheTable,
        &kPartsCacheTable,
        &kServicesCacheTable,
        &kEmployeesCacheTable,
        &kUsersCacheTable,
        &kIncomeCacheTable,
        &kExpenseCacheTable,
        &kExpenseCategoriesCacheTable,
        &kShiftsCacheTable,
        &kOutboxOperationsTable,
        &kNextEntityCacheTable,
        &kNextAnalyticsProjectionStateTable,
        &kNextAnalyticsContributionsTable,
        &kNextAnalyticsDailyTable,
        &kNextOutboxEventsTable,
        &kNextOutboxSchemaMetaTable,
        &kNextOutboxSequenceTable,
        &kNextReconciliationTasksTable,
        &kRemoteSupportAuditSequenceTable,
        &kRemoteSupportAuditOutboxTable,
        &kRemoteSupportAuditDeadLetterTable,
        &kNurvShadowObservationOutboxTable,
    };
    return tables;
}

}  // namespace nurv
