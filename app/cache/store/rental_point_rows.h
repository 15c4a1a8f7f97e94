#pragma once
// The rows of one point's rentals list, read on two covering indexes of
// their own: the live rentals by point and the live rental items by parent
// hold the columns the list reads, in the cache's order, so that the read of
// a point finds its rows together in the index instead of one table page per
// row, and decodes no row it then drops. The store's first write of a rental
// or rental item creates them; until then (a file no writer of this build
// has touched) the same reads go on the type and point index and the parent
// index, with the same rows in the same order.

#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"

#include <functional>
#include <string>
#include <vector>

namespace nurv {

class SqliteDatabase;

// Creates both indexes when missing; idempotent.
void ensureRentalPointRowIndexes(SqliteDatabase& db);

// The live rentals (kCachedPayloadColumns) whose stored point is none or
// any other than the excluded ids (compared as stored), newest first by
// changed_at (a missing one last), revision and cached_at, ties the later
// written first: the order of the whole rentals read.
void forEachRentalRowOutsidePoints(EntityCacheStore& store, const std::vector<std::string>& excludedPointIds,
                                   const std::function<void(CachedEntityRecord&&)>& onRow);

// The live rental items (kCachedPayloadColumns) whose parent_id is one of
// the rental ids (trimmed, blank and repeated ones dropped), 400 ids per
// read, by parent_id, then in the order of the whole items read: changed_at
// (a missing one last), revision and cached_at newest first, ties the later
// written first. No ids, no read.
std::vector<CachedEntityRecord> loadRentalItemRowsOfRentals(EntityCacheStore& store,
                                                            const std::vector<std::string>& rentalIds);

}  // namespace nurv
