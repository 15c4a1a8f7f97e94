#pragma once
// The two tests on rentals that the rental timelines use: whether a rental
// record is finished, and whether two rental points are the same point.

#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"

namespace nurv {

// Closed when the closing time is not blank or the status is a finished
// word (cancelled, closed, completed, returned, paid and their Russian
// forms).
bool isRentalFinished(const RentalRecord& rental);
bool isClosedCachedRental(const RentalRecord& rental);
bool isOpenCachedRental(const RentalRecord& rental);

// By trimmed external id when both have one, else by trimmed, lower-cased
// name.
bool isSameRentalPoint(const RentalPoint& a, const RentalPoint& b);

}  // namespace nurv
