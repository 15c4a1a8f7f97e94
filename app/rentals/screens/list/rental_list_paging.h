#pragma once
// The reset key of the rentals list's paging frame (`PagedScrollList`):
// the next page of closed rentals is asked for only while the filters are
// still the same.

#include "ui/kit/paging_scroll_frame.h"

#include <cstddef>
#include <string>

namespace nurv {

inline constexpr int kRentalPagingDistance = kPagingTriggerDistance;
inline constexpr Duration kRentalPagingPause = kPagingPause;

// The hash of the applied search, status, dates and sort.
std::size_t rentalPagingResetKey(const std::string& appliedSearch, const std::string& status,
                                 const std::string& dateFrom, const std::string& dateTo, const std::string& sortKey,
                                 bool ascending);

}  // namespace nurv
