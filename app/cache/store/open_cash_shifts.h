#pragma once
// All open cash shifts of the entity cache, read slice by slice.

#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The identifiers a point's cash rows are stored under (the cash screens'
// rule); empty when the point has none.
using CashPointIdentifiers =
    std::function<std::vector<std::string>(const RentalPoint&, const std::map<std::string, RentalPoint>&)>;

// The open cash shifts of one point (its identifiers from `identifiers`), or
// of all points when no point is given; one record per shift, newest first.
// A point without identifiers has none. A broken slice cursor raises a
// StateError instead of reading forever.
std::vector<CachedEntityRecord> listOpenCashShifts(EntityCacheStore& store, const std::optional<RentalPoint>& point,
                                                   const std::map<std::string, RentalPoint>& cachedPoints,
                                                   const CashPointIdentifiers& identifiers);

}  // namespace nurv
