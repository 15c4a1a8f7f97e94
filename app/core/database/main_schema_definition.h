#pragma once
// The shape of the main database's tables as data: one source for each
// column's declaration, used both by CREATE TABLE and by the ALTER that adds
// the column to an older file, so the two can never drift apart. Every table,
// column and index name spliced into SQL comes from these constants.

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

class SqliteDatabase;

struct MainSchemaColumn {
    std::string_view name;
    std::string_view declaration;
    // Added to an older file whose table lacks it.
    bool addedIfMissing = false;
};

struct MainSchemaIndex {
    std::string_view name;
    std::string_view sql;  // the whole CREATE [UNIQUE] INDEX IF NOT EXISTS statement
};

struct MainSchemaTable {
    std::string_view name;
    std::vector<MainSchemaColumn> columns;
    std::vector<std::string_view> constraints;  // table constraints after the columns
    std::vector<MainSchemaIndex> indexes;       // in creation order
};

// CREATE TABLE IF NOT EXISTS with every column in order.
std::string createTableSql(const MainSchemaTable& table);
// The declaration of a column of the table; ArgumentError for an unknown one.
std::string_view columnDeclaration(const MainSchemaTable& table, std::string_view column);
// The index of the table by name; ArgumentError for an unknown one.
const MainSchemaIndex& tableIndex(const MainSchemaTable& table, std::string_view name);

void createTable(SqliteDatabase& db, const MainSchemaTable& table);
void createIndex(SqliteDatabase& db, const MainSchemaTable& table, std::string_view name);
void createIndexes(SqliteDatabase& db, const MainSchemaTable& table);
// Adds each named column when missing, in the given order, with the
// declaration of the table's definition.
void addColumnsIfMissing(SqliteDatabase& db, const MainSchemaTable& table,
                         const std::vector<std::string_view>& columns);

// Settings and reference tables.
extern const MainSchemaTable kAppMetaTable;
extern const MainSchemaTable kPointsTable;
extern const MainSchemaTable kUsersTable;

// Legacy backend tables: clients, photo queue, read caches, legacy outbox.
extern const MainSchemaTable kClientsTable;
extern const MainSchemaTable kClientPhotoOutboxTable;
extern const MainSchemaTable kInventoryCacheTable;
extern const MainSchemaTable kRentalCacheTable;
extern const MainSchemaTable kBookingsCacheTable;
extern const MainSchemaTable kRepairCacheTable;
extern const MainSchemaTable kPartsCacheTable;
extern const MainSchemaTable kServicesCacheTable;
extern const MainSchemaTable kEmployeesCacheTable;
extern const MainSchemaTable kUsersCacheTable;
extern const MainSchemaTable kIncomeCacheTable;
extern const MainSchemaTable kExpenseCacheTable;
extern const MainSchemaTable kExpenseCategoriesCacheTable;
extern const MainSchemaTable kShiftsCacheTable;
extern const MainSchemaTable kOutboxOperationsTable;

// Entity cache.
extern const MainSchemaTable kNextEntityCacheTable;

// Outbox and sync.
extern const MainSchemaTable kNextOutboxEventsTable;
extern const MainSchemaTable kNextOutboxSchemaMetaTable;
extern const MainSchemaTable kNextOutboxSequenceTable;
extern const MainSchemaTable kNextReconciliationTasksTable;

// Analytics.
extern const MainSchemaTable kNextAnalyticsProjectionStateTable;
extern const MainSchemaTable kNextAnalyticsContributionsTable;
extern const MainSchemaTable kNextAnalyticsDailyTable;

// Remote support audit and shadow rule observations.
extern const MainSchemaTable kRemoteSupportAuditSequenceTable;
extern const MainSchemaTable kRemoteSupportAuditOutboxTable;
extern const MainSchemaTable kRemoteSupportAuditDeadLetterTable;
extern const MainSchemaTable kNurvShadowObservationOutboxTable;

// Every table above, in the order the schema pass creates them.
const std::vector<const MainSchemaTable*>& mainSchemaTables();

}  // namespace nurv
