#include "staff/points/point_load_lists.h"

#include "cache/lists/rentals_scope_refresh.h"
#include "cache/lists/repair_timelines.h"
#include "cache/lists/timeline_reads.h"
#include "cache/records/repair_duplicates.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace nurv {

namespace {

// The clients the live rows name, each read by its id: what the whole
// clients map holds for those ids (the rows not deleted by their operation).
CachedClientsMap clientsNamedBy(EntityCacheStore& store, const std::vector<std::vector<CachedEntityRecord>>& slices) {
    std::unordered_set<std::string> ids;
    std::vector<CachedEntityRecord> clients;
    for (const std::vector<CachedEntityRecord>& rows : slices) {
        for (const CachedEntityRecord& row : rows) {
            if (!isLiveRow(row)) continue;
            std::string id = trimmedPayloadText(row, "client_id");
            if (id.empty() || !ids.insert(id).second) continue;
            std::optional<CachedEntityRecord> client = store.findCachedEntityById("clients", id);
            if (client && client->operation != "delete") clients.push_back(std::move(*client));
        }
    }
    return CachedClientsMap(clients);
}

}  // namespace

std::vector<RepairRecord> loadOpenRepairsOfAllPoints(const EntityCacheListReader& reader, EntityQueryMemo& memo) {
    const TimelineRead read{"repairs", "open", {}, kRepairTimelineMissingCursor};
    std::vector<std::vector<CachedEntityRecord>> slices;
    walkOpenTimeline(storeTimelineSlices(reader.store(), read), read.missingCursorMessage,
                     [&](const std::vector<CachedEntityRecord>& rows) {
                         if (!rows.empty()) slices.push_back(rows);
                     });
    std::vector<RepairRecord> open;
    if (slices.empty()) return open;
    const RepairLookups lookups = loadRepairLookups(reader, &memo, clientsNamedBy(reader.store(), slices));
    for (const std::vector<CachedEntityRecord>& rows : slices) {
        for (RepairRecord& record : buildRepairRecordsWithLines(reader.store(), rows, lookups))
            if (isOpenRepairForTimeline(record)) open.push_back(std::move(record));
    }
    return collapseDuplicateRepairRecords(std::move(open));
}

PointLoadLists loadPointLoadLists(const EntityCacheListReader& reader, std::vector<RentalRecord> runningRentals) {
    EntityQueryMemo memo = reader.newMemo();
    PointLoadLists lists;
    const std::vector<InventoryItemRecord> bikes = reader.listCachedBikes(std::nullopt, &memo);
    lists.openRepairs = loadOpenRepairsOfAllPoints(reader, memo);
    lists.bikes = releaseBikesWithoutOpenRental(bikes, runningRentals);
    lists.openRentals = std::move(runningRentals);
    return lists;
}

}  // namespace nurv
