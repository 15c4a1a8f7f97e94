#pragma once
// The rentals a point's list shows when it opens: the running rentals at
// the point, each whole (an item brought back still belongs to its row and
// its sum), then the first page of the point's closed rentals. Older pages
// come only as the person scrolls, so what an open reads follows the rows it
// shows, not the season.

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"

#include <optional>
#include <vector>

namespace nurv {

// The running rentals of `runningWhole` at the point (every point's for none
// or a blank name), then `closedPage`: the list of the rentals scope.
std::vector<RentalRecord> shownRentalsAtPoint(const std::vector<RentalRecord>& runningWhole,
                                              const std::vector<RentalRecord>& closedPage,
                                              const std::optional<RentalPoint>& point);

// The shown rentals of the point as the scope's first read gives them, in
// its order, with the lookups that named them: the pass's points and bikes
// and only the clients the shown rentals name.
RentalsWithLookups readShownRentalsOfPoint(const EntityCacheListReader& reader, const std::optional<RentalPoint>& point,
                                           EntityQueryMemo* memo);

}  // namespace nurv
