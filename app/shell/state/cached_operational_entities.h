#pragma once
// The three lists that the work desk and the points panel need at once from
// the local entity cache (the open rentals, the bikes and the open repairs),
// read in one pass over one memo, with the bike statuses made consistent
// with the open rentals.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"

#include <vector>

namespace nurv {

class AppShellRuntime;
class EntityCacheListReader;

struct CachedOperationalEntities {
    std::vector<RentalRecord> openRentals;   // every running rental, one record per live item
    std::vector<InventoryItemRecord> bikes;  // all points; a busy mark no open rental holds reads free
    std::vector<RepairRecord> openRepairs;   // every open repair of all points
};

// Every page of both open timelines is read (a point may hold more than one
// page); a failed read fails the whole call.
CachedOperationalEntities loadCachedOperationalEntities(const EntityCacheListReader& reader);
// The same over the shell's entity cache.
CachedOperationalEntities loadCachedOperationalEntities(AppShellRuntime& shell);

}  // namespace nurv
