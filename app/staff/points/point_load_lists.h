#pragma once
// The lists the points section counts over, for every point at once: the
// cached bikes, the running rentals the shell's lists already hold, and the
// open repairs counted by their point. The points show only counts, so an
// open repair is made into a record (its lines and client read) only where
// it may be a duplicate of another that the repair list collapses: the
// counts are the repair list's own.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "staff/points/point_load.h"

#include <vector>

namespace nurv {

struct PointLoadLists {
    std::vector<InventoryItemRecord> bikes;   // all points
    std::vector<RentalRecord> openRentals;    // every running rental, one record per live item
    std::vector<RepairsAtPoint> openRepairs;  // the open repairs of all points, by point
};

// `runningRentals`: every running rental of all points, one record per live
// item (the shell's running rentals on the next backend). A bike marked busy
// that none of them holds reads free. A failed read fails the whole call.
PointLoadLists loadPointLoadLists(const EntityCacheListReader& reader, std::vector<RentalRecord> runningRentals);

// The open repairs of all points counted by point, duplicates collapsed:
// repairsByPoint of loadAllOpenRepairs over the same cache.
std::vector<RepairsAtPoint> countOpenRepairsOfAllPoints(const EntityCacheListReader& reader, EntityQueryMemo& memo);

}  // namespace nurv
