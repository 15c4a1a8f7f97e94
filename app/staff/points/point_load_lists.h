#pragma once
// The lists the points section counts over, for every point at once: the
// cached bikes and open repairs, and the running rentals the shell's lists
// already hold. The open repairs are built as the repair list builds them,
// but with only the clients they name read: a season's clients are most of
// the cost of a whole read, and an open repair names a few of them.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"

#include <vector>

namespace nurv {

struct PointLoadLists {
    std::vector<InventoryItemRecord> bikes;  // all points
    std::vector<RentalRecord> openRentals;   // every running rental, one record per live item
    std::vector<RepairRecord> openRepairs;   // every open repair of all points
};

// `runningRentals`: every running rental of all points, one record per live
// item (the shell's running rentals on the next backend). A bike marked busy
// that none of them holds reads free. A failed read fails the whole call.
PointLoadLists loadPointLoadLists(const EntityCacheListReader& reader, std::vector<RentalRecord> runningRentals);

// Every open repair of all points, duplicates collapsed: the records of
// loadAllOpenRepairs over the same cache.
std::vector<RepairRecord> loadOpenRepairsOfAllPoints(const EntityCacheListReader& reader, EntityQueryMemo& memo);

}  // namespace nurv
