#pragma once
// The bookings list of the entity cache: one record per booked item, the
// open bookings first (earliest start first), then the others (latest start
// first) up to 500 records in all.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/booking_record.h"
#include "cache/store/rental_point.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace nurv {

inline constexpr std::size_t kCachedBookingListCap = 500;

// Bookings of the point's external id (all points without one or with a
// blank id); every open booking is kept even beyond the cap.
std::vector<BookingRecord> listCachedBookings(const EntityCacheListReader& reader,
                                              const std::optional<RentalPoint>& point, EntityQueryMemo* memo);

}  // namespace nurv
