#pragma once
// The rows of one point's rentals list: the live rentals of the kept points
// read range by range on the type and point index (each stored point id
// found by one seek), and their live items range by range on the items'
// copy of their rental's point, both in the order of the whole read, so a
// point's list is the whole list filtered by point, and no row is decoded
// that the filter then drops.

#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"

#include <functional>
#include <string>
#include <vector>

namespace nurv {

class SqliteDatabase;

// The live rentals (kCachedPayloadColumns) whose stored point is none or
// any other than the excluded ids (compared as stored), newest first by
// changed_at (a missing one last), revision and cached_at, ties the later
// written first: the order of the whole rentals read.
void forEachRentalRowOutsidePoints(EntityCacheStore& store, const std::vector<std::string>& excludedPointIds,
                                   const std::function<void(CachedEntityRecord&&)>& onRow);

// The live rentals (kCachedPayloadColumns) that the running lifecycle index
// holds, in the order of the whole rentals read (as above).
std::vector<CachedEntityRecord> loadOpenRentalRows(EntityCacheStore& store);

// The live rental items (kCachedPayloadColumns) whose parent_id is one of
// the rental ids (trimmed, blank and repeated ones dropped), 400 ids a
// batch, on the parent index: by parent_id descending, then in the order of
// the whole items read: changed_at (a missing one last), revision and
// cached_at newest first, ties the later written first. No ids, no read.
std::vector<CachedEntityRecord> loadRentalItemRowsOfRentals(EntityCacheStore& store,
                                                            const std::vector<std::string>& rentalIds);

// The live rental items of a point's live rentals (kCachedPayloadColumns,
// with their point column), each rental's in the order above: one range of
// the point-ordered items index for each stored point among them (the rental
// points the items carry, see rental_item_points.h), so no rental costs a
// seek; a rental stored with blanks around its id is sought by parent. A
// range also holds the items of that point's other rentals, which the caller
// leaves out by their parent; no item is read twice. While an older file's
// items are still being given their points, all are sought by parent.
std::vector<CachedEntityRecord> loadRentalItemRowsOfPointRentals(EntityCacheStore& store,
                                                                 const std::vector<CachedEntityRecord>& rentals);

}  // namespace nurv
