#pragma once
// The cached cash shifts of a point and period: every keyset page of the
// shift history read to its end (or a limit), the first row of each shift
// kept, under the same cursor checks as the operation pages.

#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// Newest first; a limit below 1 reads nothing. Without point keys every
// point is read. A page that says more rows exist without a cursor, or a
// cursor that repeats, raises a StateError.
std::vector<CachedEntityRecord> loadCashShiftHistoryPage(EntityCacheStore& store,
                                                         const std::set<std::string>& pointKeys,
                                                         const std::string& fromDate, const std::string& toDate,
                                                         std::optional<int> limit = std::nullopt);

// A point without identifiers has no shifts (nothing is read); dates are
// trimmed, an empty one is no bound, and two in the wrong order are swapped.
std::vector<CachedEntityRecord> queryPointCashShifts(EntityCacheStore& store, std::string fromDate, std::string toDate,
                                                     const std::optional<RentalPoint>& point,
                                                     const std::map<std::string, RentalPoint>& pointMap);

}  // namespace nurv
