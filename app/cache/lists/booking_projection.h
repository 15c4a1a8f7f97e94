#pragma once
// Booking records from the entity cache: one record per booked item of a
// `bookings` entity and its `booking_items`, and the order and open tests of
// the bookings list.

#include "cache/records/booking_record.h"
#include "cache/records/projections/projection_lookup_maps.h"
#include "cache/store/cached_entity_record.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// `items` are all item rows of the booking: when every one of them carries a
// pricing snapshot object, the booking's total and tariff come from the
// snapshots. `categoryLabel` names the bike's category (its stored category
// when empty). Never fails on payload content.
BookingRecord projectCachedBooking(const CachedEntityRecord& booking, const CachedEntityRecord* item,
                                   const CachedPointsMap& points, const CachedClientsMap& clients,
                                   const CachedBikesMap& bikes, const InventoryCategoryLabelOf& categoryLabel,
                                   std::span<const CachedEntityRecord> items = {});

// Trimmed and lower-cased; empty and "new" give "reserved".
std::string normaliseBookingStatus(std::string_view status);

// The order of the bookings list by start time (creation time when there is
// none): true when `a` comes before `b`.
bool bookingStartsEarlier(const BookingRecord& a, const BookingRecord& b);
bool bookingStartsLater(const BookingRecord& a, const BookingRecord& b);

// Reserved, confirmed, late, awaiting payment, or a Russian booking word.
bool isOpenBookingStatus(const BookingRecord& booking);

}  // namespace nurv
