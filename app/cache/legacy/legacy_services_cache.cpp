/*
 * Fills the service cache from a server snapshot and reads it back as records. The import only
 * describes its table in a plan and leaves the work to importLegacySnapshotTable; the list is read
 * from the database without calling the server.
 */
#include "cache/legacy/legacy_services_cache.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/records/server_rows/server_repair_rows.h"

namespace nurv {

// The context is built from addresses, so all three objects must outlive this cache.
LegacyServicesCache::LegacyServicesCache(MainDatabase& database, LegacyApiClient& api, Clock& clock)
    : context_{&database, &api, &clock} {}

QCoro::Task<int> LegacyServicesCache::importLegacyServices() {
    LegacySingleTableImport plan;
    plan.snapshotTable = "services";
    plan.listMessage = "API не вернул список услуг";
    plan.table = LegacyCacheTable::services;
    plan.readRow = [](const Json& row) { return legacyServiceCacheRow(parseServiceRow(row)); };
    co_return co_await importLegacySnapshotTable(context_, std::move(plan));
}

std::vector<ServiceRecord> LegacyServicesCache::listLegacyServices(std::int64_t limit) {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::services, std::nullopt, "category ASC, name ASC, id ASC", limit),
        &serviceRecordFromRow);
}

}  // namespace nurv
