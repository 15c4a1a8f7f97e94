/*
 * Joins the cached repairs with their service and part lines and the shared lookups into one
 * sorted, capped list. Both kinds of lines are read and grouped in memory before the first repair
 * is projected, because each projection asks for its own lines. The point limits only the read of
 * the repairs.
 */
#include "cache/lists/cached_repair_lists.h"

#include "cache/lists/cached_rows_by_parent.h"
#include "cache/lists/repair_timelines.h"
#include "cache/lists/sorted_by_order.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/repair_duplicates.h"
#include "core/base/text.h"

#include <algorithm>
#include <string>
#include <utility>

namespace nurv {

namespace {

CachedRowsByParent readCachedRowsByParent(EntityCacheStore& store, const char* type, EntityQueryMemo* memo) {
    CachedRowsByParent groups;
    groups.reserve(countCachedEntities(store, type, memo, std::nullopt));
    takeCachedEntities(
        store, type, memo, std::nullopt, [&](CachedEntityRecord&& line) { groups.add("repair_id", std::move(line)); },
        CachedColumns::payload);
    // Lookups assert the grouping and search by its order, so it follows the last add.
    groups.group();
    return groups;
}

}  // namespace

std::vector<RepairRecord> listCachedRepairs(const EntityCacheListReader& reader,
                                            const std::optional<RentalPoint>& point, EntityQueryMemo* memo) {
    // Held to the end of the call, so that the reference below stays valid.
    const std::shared_ptr<const RepairLookups> shared = sharedRepairLookups(reader, memo);
    const RepairLookups& lookups = *shared;
    const CachedRowsByParent services = readCachedRowsByParent(reader.store(), "repair_services", memo);
    const CachedRowsByParent parts = readCachedRowsByParent(reader.store(), "repair_parts", memo);

    // Room for every repair: the large records are not moved while the list grows.
    std::vector<RepairRecord> records;
    records.reserve(countCachedEntities(reader.store(), "repairs", memo, pointScopeOf(point)));
    forEachCachedEntity(
        reader.store(), "repairs", memo, pointScopeOf(point),
        [&](const CachedEntityRecord& row) {
            // Lines are filed under their trimmed repair_id, so the repair's id is trimmed to
            // match.
            const std::string id = trimText(row.entity_id);
            records.push_back(projectRepairRecord(row, services.rowsOf(id), parts.rowsOf(id), lookups.points,
                                                  lookups.clients, lookups.employees, lookups.parts,
                                                  lookups.servicesByName, lookups.servicesByServerId));
        },
        CachedColumns::payload);
    // Collapsing comes before the cap, so duplicates take no places: 10003 rows that collapse to
    // 9998 records lose none. Sorting comes before it too, so the cut drops the oldest.
    records = sortedByOrder(
        collapseDuplicateRepairRecords(std::move(records)),
        [](const RepairRecord& a, const RepairRecord& b) { return compareRepairRecordsByRecency(a, b) < 0; });
    if (records.size() > kCachedListCap) records.resize(kCachedListCap);
    return records;
}

}  // namespace nurv
