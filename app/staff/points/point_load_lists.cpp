#include "staff/points/point_load_lists.h"

#include "cache/lists/cached_cash_reads.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "cache/lists/repair_timelines.h"
#include "cache/lists/timeline_reads.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/repair_duplicates.h"
#include "cache/records/values/payload_values.h"
#include "core/words/word_key.h"

#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace nurv {

namespace {

// What two repairs share whenever the repair list collapses one into the
// other: the parts of their duplicate key a repair's own row gives (its
// time, point, bike, problem and price), without its client and lines. A
// repair alone under its mark is not anyone's duplicate.
std::string duplicateMarkOf(const RepairRecord& repair) {
    std::optional<std::string> time = repairTimeKey(repair.created_at);
    if (!time) time = repairTimeKey(repair.closed_at);
    if (!time) time = repairTimeKey(repair.updated_at);
    return time.value_or(std::string()) + "|" + normaliseWordKey(repair.point_name) + "|" +
           normaliseWordKey(repair.bike_name) + "|" + normaliseWordKey(repair.description) + "|" +
           std::to_string(repair.price.kopecks());
}

void addOpenRepair(std::vector<RepairsAtPoint>& counts, const RepairRecord& repair) {
    for (RepairsAtPoint& at : counts)
        if (at.pointId == repair.point_id && at.pointName == repair.point_name) {
            ++at.all;
            ++at.open;
            return;
        }
    counts.push_back({repair.point_id, repair.point_name, 1, 1});
}

}  // namespace

std::vector<RepairsAtPoint> countOpenRepairsOfAllPoints(const EntityCacheListReader& reader, EntityQueryMemo& memo) {
    const TimelineRead read{"repairs", "open", {}, kRepairTimelineMissingCursor};
    std::vector<CachedEntityRecord> rows;
    walkOpenTimeline(storeTimelineSlices(reader.store(), read), read.missingCursorMessage,
                     [&](const std::vector<CachedEntityRecord>& slice) {
                         for (const CachedEntityRecord& row : slice)
                             if (isLiveRow(row)) rows.push_back(row);
                     });
    std::vector<RepairsAtPoint> counts;
    if (rows.empty()) return counts;
    // Each row made into a record without its lines and client (its point,
    // status and times are the whole record's), then grouped by its mark.
    const CachedPointsMap points = reader.mapCachedPointsById(&memo);
    const CachedClientsMap noClients;
    const CachedEmployeesMap noEmployees;
    const CachedPartsMap noParts;
    const CachedServicesMap noServices;
    std::vector<RepairRecord> bare;
    bare.reserve(rows.size());
    std::unordered_map<std::string, std::vector<std::size_t>> byMark;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bare.push_back(
            projectRepairRecord(rows[i], {}, {}, points, noClients, noEmployees, noParts, noServices, noServices));
        if (isOpenRepairForTimeline(bare.back())) byMark[duplicateMarkOf(bare.back())].push_back(i);
    }
    // A repair alone under its mark counts as it is; those that share one
    // are built whole, with the clients they name, and collapsed as the
    // repair list collapses them.
    std::vector<CachedEntityRecord> shared;
    for (const auto& [mark, members] : byMark) {
        if (members.size() == 1) {
            addOpenRepair(counts, bare[members.front()]);
            continue;
        }
        for (const std::size_t i : members) shared.push_back(std::move(rows[i]));
    }
    if (shared.empty()) return counts;
    const RepairLookups whole = loadRepairLookups(reader, &memo, loadClientsNamedByRows(reader.store(), shared));
    std::vector<RepairRecord> open;
    for (RepairRecord& record : buildRepairRecordsWithLines(reader.store(), shared, whole))
        if (isOpenRepairForTimeline(record)) open.push_back(std::move(record));
    for (const RepairRecord& record : collapseDuplicateRepairRecords(std::move(open))) addOpenRepair(counts, record);
    return counts;
}

PointLoadLists loadPointLoadLists(const EntityCacheListReader& reader, std::vector<RentalRecord> runningRentals) {
    EntityQueryMemo memo = reader.newMemo();
    PointLoadLists lists;
    const std::vector<InventoryItemRecord> bikes = reader.listCachedBikes(std::nullopt, &memo);
    lists.openRepairs = countOpenRepairsOfAllPoints(reader, memo);
    lists.bikes = releaseBikesWithoutOpenRental(bikes, runningRentals);
    lists.openRentals = std::move(runningRentals);
    return lists;
}

}  // namespace nurv
