#pragma once
// The rows of one point's rentals list: the live rentals of the kept points
// read range by range on the type and point index (each stored point id
// found by one seek), and their live items by parent on the rental items'
// own parent index, both in the order of the whole read, so a point's list
// is the whole list filtered by point and no row is decoded that the filter
// then drops.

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

// The live rental items (kCachedPayloadColumns) whose parent_id is one of
// the rental ids (trimmed, blank and repeated ones dropped), 400 ids a
// batch, by parent_id descending, then in the order of the whole items read
// (as that index gives them, with no sort): changed_at
// (a missing one last), revision and cached_at newest first, ties the later
// written first. No ids, no read.
std::vector<CachedEntityRecord> loadRentalItemRowsOfRentals(EntityCacheStore& store,
                                                            const std::vector<std::string>& rentalIds);

}  // namespace nurv
