#pragma once
// The tests on rentals that the rental timelines use: whether a rental
// record is closed or open, and whether two rental points are the same point.

#include "cache/records/record_predicates.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"

namespace nurv {

// Closed when finished (isRentalFinished).
bool isClosedCachedRental(const RentalRecord& rental);
bool isOpenCachedRental(const RentalRecord& rental);

// By trimmed external id when both have one, else by trimmed, lower-cased
// name.
bool isSameRentalPoint(const RentalPoint& a, const RentalPoint& b);

}  // namespace nurv
