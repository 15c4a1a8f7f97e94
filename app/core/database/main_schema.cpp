/*
 * Brings a database file of any age to the current schema through one pass, ensureMainSchema,
 * which creating, upgrading and opening all share. For a table that has grown over time the pass
 * creates the table, adds the later columns and then builds the indexes, in that order. The shapes
 * come from the table constants; this code decides the order and which columns older files may
 * lack. Steps that depend on the stored version run after the pass, since they write to tables
 * that the pass creates.
 */
#include "core/database/main_schema.h"

#include "core/base/errors.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_schema_definition.h"
#include "core/database/outbox_schema_backfills.h"
#include "core/database/rental_item_points.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>

namespace nurv {

namespace {

// Names are spliced into SQL text and cannot be bound as parameters, so only lower-case ASCII
// letters, digits and underscores pass: "next_entity_cache" does, while "Points", "a b" and an
// empty name do not.
bool isPlainIdentifier(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A table whose later columns are added before its indexes, so that no
// index names a column that an older file still lacks.
void ensureTable(SqliteDatabase& db, const MainSchemaTable& table, const std::vector<std::string_view>& added = {}) {
    // Does nothing when the table exists, even if its columns differ; an older file gets its later
    // columns from the next step alone.
    createTable(db, table);
    addColumnsIfMissing(db, table, added);
    createIndexes(db, table);
}

}  // namespace

bool addMainSchemaColumnIfMissing(SqliteDatabase& db, const std::string& table, const std::string& column,
                                  const std::string& declaration) {
    // Throws before any SQL runs. The declaration is not checked here, so it has to be constant
    // text and never outside input.
    if (!isPlainIdentifier(table) || !isPlainIdentifier(column)) {
        throw ArgumentError("Schema names must be plain identifiers: " + table + "." + column);
    }
    const std::vector<std::string> columns = db.tableColumns(table);
    if (std::find(columns.begin(), columns.end(), column) != columns.end()) return false;
    // SQLite adds a NOT NULL column only with a non-null default, and never a PRIMARY KEY or
    // UNIQUE one. "TEXT NOT NULL DEFAULT ''" works, "TEXT NOT NULL" fails.
    db.executeScript("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration);
    return true;
}

void ensureMainSchema(SqliteDatabase& db) {
    // Settings and reference rows.
    createTable(db, kAppMetaTable);
    createTable(db, kPointsTable);
    createTable(db, kUsersTable);

    // Legacy backend tables.
    ensureTable(db, kClientsTable, {"local_client_id", "referral_source", "local_state"});
    ensureTable(db, kClientPhotoOutboxTable, {"next_attempt_at", "server_document_id", "server_owner_client_id"});
    ensureTable(db, kInventoryCacheTable, {"price", "size", "has_child_seat", "local_state", "local_ref"});
    ensureTable(db, kRentalCacheTable);
    ensureTable(db, kBookingsCacheTable);
    // Spelled out instead of calling ensureTable, because one index is created before the columns
    // are added and two after. An index that names an added column has to stay below the
    // addColumnsIfMissing call, or it fails on an older file.
    createTable(db, kRepairCacheTable);
    createIndex(db, kRepairCacheTable, "idx_repair_cache_status");
    addColumnsIfMissing(db, kRepairCacheTable,
                        {"point_id", "labor_amount", "parts_amount", "amount_split_explicit", "point_name"});
    createIndex(db, kRepairCacheTable, "idx_repair_cache_point_status");
    createIndex(db, kRepairCacheTable, "idx_repair_cache_local");
    ensureTable(db, kPartsCacheTable, {"local_ref", "category", "local_state"});
    ensureTable(db, kServicesCacheTable, {"local_ref", "labor_minutes"});
    ensureTable(db, kEmployeesCacheTable, {"local_ref", "salary_per_shift", "repair_percent", "parts_percent"});
    ensureTable(db, kUsersCacheTable, {"local_ref"});
    ensureTable(db, kIncomeCacheTable, {"local_income_id", "local_state"});
    ensureTable(db, kExpenseCacheTable, {"entity_type", "entity_id"});
    ensureTable(db, kExpenseCategoriesCacheTable);
    ensureTable(db, kShiftsCacheTable,
                {"employee_id", "schedule_source", "employee_name", "cash_expected", "is_cash_closed"});
    ensureTable(db, kOutboxOperationsTable);

    // Entity cache and the analytics projection that its triggers feed.
    const bool itemPointsMissing = entityCacheLacksRentalItemPoints(db);
    // The listed names are the columns that the table's definition marks with true. A column put
    // into the definition but not into this list reaches new files only, and an index that names
    // it would then fail on an older file.
    ensureTable(
        db, kNextEntityCacheTable,
        {"business_date", "cash_shift_id", "cache_projection_version", "timeline_at", "status_key", "lifecycle_key",
         "parent_id", "timeline_projection_version", "lifecycle_projection_version", "rental_point_id"});
    setUpRentalItemPoints(db, itemPointsMissing);
    ensureAnalyticsProjectionState(db);
    ensureTable(db, kNextAnalyticsContributionsTable);
    ensureTable(db, kNextAnalyticsDailyTable);

    // Outbox, its companion tables and their one-off repairs.
    ensureOutboxTables(db);

    // Remote support audit and shadow observations.
    createTable(db, kRemoteSupportAuditSequenceTable);
    ensureTable(db, kRemoteSupportAuditOutboxTable);
    ensureTable(db, kRemoteSupportAuditDeadLetterTable);
    ensureTable(db, kNurvShadowObservationOutboxTable);
}

// The version is not needed: a new file gets the current shape at once and has no earlier data for
// a version step to change.
void createMainDatabaseSchema(SqliteDatabase& db, int /*version*/) { ensureMainSchema(db); }

void upgradeMainDatabase(SqliteDatabase& db, int oldVersion, int /*newVersion*/) {
    // Comes first because the step below writes to app_meta, which the pass creates if it is
    // missing.
    ensureMainSchema(db);
    // The bound is exclusive: a file of version 15 has its cursor set back to "0", a file of
    // version 16 keeps it.
    if (oldVersion < 16) {
        // The change feed is read again from its beginning.
        db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {"next_sync_cursor", "0"});
    }
}

// Repeats the pass even when the stored version is current, so a missing table, index or listed
// column is put back without a version change.
void prepareMainDatabaseOnOpen(SqliteDatabase& db) { ensureMainSchema(db); }

}  // namespace nurv
