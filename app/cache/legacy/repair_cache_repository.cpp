/*
 * Imports repairs from the server snapshot and lists them for a point. A list goes through three
 * steps whose order matters: the query picks the newest rows up to the limit, duplicates are
 * collapsed, and the rest is sorted.
 */
#include "cache/legacy/repair_cache_repository.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/legacy/legacy_repair_order.h"
#include "cache/records/repair_duplicates.h"
#include "cache/records/server_rows/server_repair_rows.h"

#include <algorithm>

namespace nurv {

RepairCacheRepository::RepairCacheRepository(MainDatabase& database, LegacyApiClient& api, Clock& clock)
    : context_{&database, &api, &clock} {}

QCoro::Task<int> RepairCacheRepository::importLegacyRepairs() {
    LegacySingleTableImport plan;
    plan.snapshotTable = "repairs";
    plan.listMessage = "API не вернул список ремонтов";
    plan.table = LegacyCacheTable::repairs;
    plan.referenceColumn = LegacyReferenceColumn::localRepairId;
    plan.createOperation = "repair.create";
    plan.referenceKey = "local_repair_id";
    plan.patchOperation = "repair.patch";
    plan.readRow = [](const Json& row) { return repairCacheRowFromRecord(parseRepairRow(row)); };
    co_return co_await importLegacySnapshotTable(context_, std::move(plan));
}

std::vector<RepairRecord> RepairCacheRepository::listLegacyRepairsForPoint(const std::string& pointName,
                                                                           std::int64_t limit) {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    // A row whose created_at is NULL ranks by closed_at, then updated_at, then cached_at; one with
    // none of them comes last. The limit applies before the collapse, so 500 rows holding one
    // repair twice give 499 records.
    std::vector<RepairRecord> repairs = collapseDuplicateRepairRecords(readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::repairs, legacyPointFilter(pointName),
                            "COALESCE(created_at, closed_at, updated_at, cached_at, '') DESC, id DESC", limit),
        &repairRecordFromRow));
    // The SQL order decides which rows pass the limit, not the final order; the stable sort leaves
    // repairs that compare equal as the collapse returned them.
    std::stable_sort(repairs.begin(), repairs.end(),
                     [](const RepairRecord& a, const RepairRecord& b) { return compareLegacyRepairs(a, b) < 0; });
    return repairs;
}

}  // namespace nurv
