/*
 * Answers the timelines' yes-or-no questions on rentals; open is the plain negation of closed, so
 * a record is exactly one of the two.
 */
#include "cache/lists/cached_rental_tests.h"

#include "core/base/text.h"

namespace nurv {

bool isClosedCachedRental(const RentalRecord& rental) { return isRentalFinished(rental); }

bool isOpenCachedRental(const RentalRecord& rental) { return !isClosedCachedRental(rental); }

bool isSameRentalPoint(const RentalPoint& a, const RentalPoint& b) {
    const std::string first = trimText(a.external_id.value_or(""));
    const std::string second = trimText(b.external_id.value_or(""));
    // Ids "7" and "8" differ even under one shared name.
    if (!first.empty() && !second.empty()) return first == second;
    return normalizedKey(a.name) == normalizedKey(b.name);
}

}  // namespace nurv
