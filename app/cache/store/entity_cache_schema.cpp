#include "cache/store/entity_cache_schema.h"

#include "cache/store/entity_row_projection.h"
#include "cache/store/timeline_projection_backfill.h"

#include "core/base/json.h"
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

constexpr int kLedgerParentBatch = 1000;

Json ledgerParentPayload(const Json& stored) {
    std::optional<Json> decoded = tryParseJson(stored.is_string() ? stored.get<std::string>() : std::string("{}"));
    if (!decoded || !decoded->is_object()) return Json::object();
    return std::move(*decoded);
}

// Ledger rows written before their parent was derived get it once; the
// check finds none on its index when the file is up to date. Rows the common
// projection derived (version 1) lack only their parent, so only it and the
// version are set and the other indexes stay untouched; each batch takes the
// first rows still at version 1, which the update moves out of the filter.
// Rows never derived get the whole projection.
void deriveLedgerParents(SqliteDatabase& db) {
    const std::optional<Json> stale = db.queryOne(
        "SELECT 1 FROM next_entity_cache WHERE entity_type IN ('business_operations', 'financial_transactions', "
        "'financial_postings') AND timeline_projection_version < ? LIMIT 1",
        {kLedgerTimelineProjectionVersion});
    if (!stale) return;
    for (const std::string& type : kLedgerTypes) {
        while (true) {
            const std::size_t moved = db.transaction([&] {
                const std::vector<Json> rows = db.query(
                    "SELECT entity_id, payload_json, changed_at, cached_at FROM next_entity_cache WHERE "
                    "entity_type = ? AND timeline_projection_version = ? LIMIT ?",
                    {type, kTimelineProjectionVersion, kLedgerParentBatch});
                std::size_t updated = 0;
                for (const Json& row : rows) {
                    const Json& changed = row["changed_at"];
                    const EntityTimelineProjection p = businessTimestampCandidates(
                        jsonTextForm(row["cached_at"]),
                        changed.is_null() ? std::nullopt : std::optional<std::string>(jsonTextForm(changed)), type,
                        ledgerParentPayload(row["payload_json"]));
                    updated += static_cast<std::size_t>(
                        db.execute("UPDATE next_entity_cache SET parent_id = ?, timeline_projection_version = ? WHERE "
                                   "entity_type = ? AND entity_id = ? AND timeline_projection_version = ?",
                                   {p.parent_id ? Json(*p.parent_id) : Json(), p.timeline_projection_version, type,
                                    row["entity_id"], kTimelineProjectionVersion}));
                }
                return rows.size() < static_cast<std::size_t>(kLedgerParentBatch) ? 0 : updated;
            });
            if (moved == 0) break;
        }
    }
    backfillTimelineProjection(db, kLedgerTypes);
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
