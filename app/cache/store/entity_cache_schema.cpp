/*
 * Sets up the entity cache tables with their later columns and indexes, and fills in the parents
 * of older ledger rows in bounded steps. The column timeline_projection_version doubles as the
 * work list: a ledger row below kLedgerTimelineProjectionVersion is pending, and its update stamps
 * the new version. No other progress is stored, so the work resumes at the next set-up.
 * ensureEntityCacheSchema does all of this, ensureEntityCacheAndOutboxTables only a part.
 */
#include "cache/store/entity_cache_schema.h"

#include "cache/store/entity_row_projection.h"

#include "core/base/json.h"
#include "core/database/analytics_projection_state.h"
#include "core/database/main_schema_definition.h"
#include "core/database/rental_item_points.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>
#include <cstdint>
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
                                                       "lifecycle_projection_version",
                                                       "rental_point_id"};

// The same three types are spelled out in the query of deriveSomeLedgerParents; change both
// together.
const std::vector<std::string> kLedgerTypes = {"business_operations", "financial_transactions", "financial_postings"};

// The most rows handled in one transaction, which bounds how long each one holds the database.
constexpr int kLedgerParentBatch = 1000;

// A payload that is not text, no JSON or no object becomes an empty object. The row is then still
// projected and stamped, instead of staying pending for good.
Json ledgerParentPayload(const Json& stored) {
    std::optional<Json> decoded = tryParseJson(stored.is_string() ? stored.get<std::string>() : std::string("{}"));
    if (!decoded || !decoded->is_object()) return Json::object();
    return std::move(*decoded);
}

Json ledgerParentOptional(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

}  // namespace

// Returns how many rows were handled, never more than the budget. The types are worked through in
// list order, so a later one gets only what the earlier ones leave.
std::size_t deriveLedgerParents(SqliteDatabase& db, std::size_t budget) {
    std::size_t derived = 0;
    for (const std::string& type : kLedgerTypes) {
        while (derived < budget) {
            // A budget of 2500 on one long type gives batches of 1000, 1000 and 500.
            const std::size_t limit = std::min<std::size_t>(kLedgerParentBatch, budget - derived);
            // Reading and updating share a transaction, so a batch is stamped as a whole or not at
            // all; batches already committed survive a later failure.
            const std::size_t batch = db.transaction([&] {
                // There is no offset: each pass finds the rows still below the version. The
                // updates must therefore raise it, or the same rows would come back until the
                // budget is spent.
                const std::vector<Json> rows = db.query(
                    "SELECT entity_id, payload_json, changed_at, cached_at, timeline_projection_version FROM "
                    "next_entity_cache WHERE entity_type = ? AND timeline_projection_version < ? LIMIT ?",
                    {type, kLedgerTimelineProjectionVersion, static_cast<std::int64_t>(limit)});
                for (const Json& row : rows) {
                    const Json& changed = row["changed_at"];
                    const EntityTimelineProjection p = businessTimestampCandidates(
                        jsonTextForm(row["cached_at"]),
                        changed.is_null() ? std::nullopt : std::optional<std::string>(jsonTextForm(changed)), type,
                        ledgerParentPayload(row["payload_json"]));
                    // A row at exactly kTimelineProjectionVersion gets only its parent and the new
                    // version; its other projected columns are left as they are.
                    if (row["timeline_projection_version"] == kTimelineProjectionVersion) {
                        db.execute(
                            "UPDATE next_entity_cache SET parent_id = ?, timeline_projection_version = ? WHERE "
                            "entity_type = ? AND entity_id = ?",
                            {ledgerParentOptional(p.parent_id), p.timeline_projection_version, type, row["entity_id"]});
                    } else {
                        // A row at any other pending version has all its projected columns
                        // rewritten. A missing timeline becomes empty text, a missing parent stays
                        // null.
                        db.execute(
                            "UPDATE next_entity_cache SET timeline_at = ?, status_key = ?, lifecycle_key = ?, "
                            "parent_id = ?, timeline_projection_version = ?, lifecycle_projection_version = ? "
                            "WHERE entity_type = ? AND entity_id = ?",
                            {p.timeline_at.value_or(""), p.status_key, p.lifecycle_key,
                             ledgerParentOptional(p.parent_id), p.timeline_projection_version,
                             p.lifecycle_projection_version, type, row["entity_id"]});
                    }
                }
                return rows.size();
            });
            derived += batch;
            // A short batch means the type is finished. Exactly 1000 pending rows cost one more
            // pass, which finds none and stops.
            if (batch < limit) break;
        }
    }
    return derived;
}

namespace {

// The ledger's parents are derived on a budget at each set-up, so that an
// older file's season of rows never holds up a start for long; readers find
// the rows still underived by their text meanwhile.
constexpr std::size_t kLedgerParentsPerSetup = 10000;

// A cheap probe first, so that a file with nothing pending opens no batch transaction.
void deriveSomeLedgerParents(SqliteDatabase& db) {
    const std::optional<Json> stale = db.queryOne(
        "SELECT 1 FROM next_entity_cache WHERE entity_type IN ('business_operations', 'financial_transactions', "
        "'financial_postings') AND timeline_projection_version < ? LIMIT 1",
        {kLedgerTimelineProjectionVersion});
    if (stale) deriveLedgerParents(db, kLedgerParentsPerSetup);
}

}  // namespace

void addEntityCacheColumnIfMissing(SqliteDatabase& db, const std::string& column) {
    addColumnsIfMissing(db, kNextEntityCacheTable, {column});
}

void ensureEntityCacheSchema(SqliteDatabase& db) {
    createTable(db, kAppMetaTable);
    // Has to be asked before the table and its columns are created below, since they would change
    // what it finds; the answer is used by setUpRentalItemPoints.
    const bool itemPointsMissing = entityCacheLacksRentalItemPoints(db);
    createTable(db, kNextEntityCacheTable);
    ensureAnalyticsProjectionState(db);
    // Columns come before indexes, as SQLite refuses an index on a missing column, and before the
    // ledger step, which reads and writes them.
    addColumnsIfMissing(db, kNextEntityCacheTable, kDerivedColumns);
    createIndexes(db, kNextEntityCacheTable);
    setUpRentalItemPoints(db, itemPointsMissing);
    deriveSomeLedgerParents(db);
    createTable(db, kNextReconciliationTasksTable);
    addColumnsIfMissing(db, kNextReconciliationTasksTable, {"next_attempt_at"});
    createIndexes(db, kNextReconciliationTasksTable);
    createAnalyticsContributionTable(db);
}

// Adds just three of the derived columns. Code that relies on others, such as parent_id or
// timeline_at, needs ensureEntityCacheSchema.
void ensureEntityCacheAndOutboxTables(SqliteDatabase& db) {
    db.ensureSchemaOnce("entity cache and outbox tables", [](SqliteDatabase& schema) {
        createTable(schema, kNextEntityCacheTable);
        addColumnsIfMissing(schema, kNextEntityCacheTable,
                            {"business_date", "cash_shift_id", "cache_projection_version"});
        // Indexes are named one by one; one added here may use only columns that the two calls
        // above guarantee.
        for (std::string_view index : {"idx_next_cash_type_date", "idx_next_cash_type_point_date",
                                       "idx_next_cash_type_shift", "idx_next_cash_projection_backfill"}) {
            createIndex(schema, kNextEntityCacheTable, index);
        }
        createAnalyticsContributionTable(schema);
        createTable(schema, kNextOutboxEventsTable);
    });
}

}  // namespace nurv
