/*
 * Fills parts_cache through the shared single-table snapshot import and reads it back as records
 * filtered by point. The summary joins a capped list with two separate counts, so its figures can
 * exceed the length of its list.
 */
#include "cache/legacy/legacy_parts_cache.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/records/server_rows/server_repair_rows.h"

namespace nurv {

LegacyPartsCache::LegacyPartsCache(MainDatabase& database, LegacyApiClient& api, Clock& clock)
    : context_{&database, &api, &clock} {}

QCoro::Task<int> LegacyPartsCache::importLegacyParts() {
    LegacySingleTableImport plan;
    plan.snapshotTable = "parts";
    plan.listMessage = "API не вернул список запчастей";
    plan.table = LegacyCacheTable::parts;
    // Turns one snapshot entry into a cache row by way of the stock record.
    plan.readRow = [](const Json& row) { return legacyPartCacheRow(parsePartStockRow(row)); };
    co_return co_await importLegacySnapshotTable(context_, std::move(plan));
}

std::vector<PartStockRecord> LegacyPartsCache::listLegacyPartsCache(const std::string& pointName, std::int64_t limit) {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::parts, legacyPointFilter(pointName), "name ASC, id ASC", limit),
        &partStockRecordFromRow);
}

LegacyPartsSummary LegacyPartsCache::loadLegacyPartsSummary(const std::string& pointName) {
    LegacyPartsSummary summary;
    // Takes the default limit of 500: with 700 parts at the point the list holds 500 while
    // part_count is 700.
    summary.parts = listLegacyPartsCache(pointName);
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    const std::optional<std::string> point = legacyPointFilter(pointName);
    summary.part_count = countLegacyCacheRows(*db, LegacyCacheTable::parts, point);
    // A quantity of 0 counts as low too; a NULL quantity does not, since the comparison is then
    // not true in SQL.
    summary.low_stock_count = countLegacyCacheRows(*db, LegacyCacheTable::parts, point, "quantity <= 1");
    return summary;
}

}  // namespace nurv
