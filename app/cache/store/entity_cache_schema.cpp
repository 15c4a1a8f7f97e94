#include "cache/store/entity_cache_schema.h"

#include "cache/store/entity_row_projection.h"
#include "cache/store/timeline_projection_backfill.h"

#include "core/database/analytics_projection_state.h"
#include "core/database/main_schema_definition.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

namespace {

const std::vector<std::string_view> kDerivedColumns = {"business_date",
                                                       "cash_shift_id",
                                                       "cache_projection_version",
                                                       "timeline_at",
                                                       "status_key",
                                                       "lifecycle_key",
                                                       "parent_id",
                                                       "timeline_projection_version",
                                                       "lifecycle_projection_version"};

const std::vector<std::string> kLedgerTypes = {"business_operations", "financial_transactions", "financial_postings"};

// Ledger rows written before their parent was derived get it once; the
// check finds none on its index when the file is up to date.
void deriveLedgerParents(SqliteDatabase& db) {
    const std::optional<Json> stale = db.queryOne(
        "SELECT 1 FROM next_entity_cache WHERE entity_type IN ('business_operations', 'financial_transactions', "
        "'financial_postings') AND timeline_projection_version < ? LIMIT 1",
        {kLedgerTimelineProjectionVersion});
    if (stale) backfillTimelineProjection(db, kLedgerTypes);
}

}  // namespace

void addEntityCacheColumnIfMissing(SqliteDatabase& db, const std::string& column) {
    addColumnsIfMissing(db, kNextEntityCacheTable, {column});
}

void ensureEntityCacheSchema(SqliteDatabase& db) {
    createTable(db, kAppMetaTable);
    createTable(db, kNextEntityCacheTable);
    ensureAnalyticsProjectionState(db);
    addColumnsIfMissing(db, kNextEntityCacheTable, kDerivedColumns);
    createIndexes(db, kNextEntityCacheTable);
    deriveLedgerParents(db);
    createTable(db, kNextReconciliationTasksTable);
    addColumnsIfMissing(db, kNextReconciliationTasksTable, {"next_attempt_at"});
    createIndexes(db, kNextReconciliationTasksTable);
    createAnalyticsContributionTable(db);
}

void ensureEntityCacheAndOutboxTables(SqliteDatabase& db) {
    createTable(db, kNextEntityCacheTable);
    addColumnsIfMissing(db, kNextEntityCacheTable, {"business_date", "cash_shift_id", "cache_projection_version"});
    for (std::string_view index : {"idx_next_cash_type_date", "idx_next_cash_type_point_date",
                                   "idx_next_cash_type_shift", "idx_next_cash_projection_backfill"}) {
        createIndex(db, kNextEntityCacheTable, index);
    }
    createAnalyticsContributionTable(db);
    createTable(db, kNextOutboxEventsTable);
}

}  // namespace nurv
