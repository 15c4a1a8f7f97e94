#pragma once
// What the legacy backend's booking writer gets from the new booking form:
// the legacy tables hold one bike per booking, so a form of several bikes
// (or none) is refused before anything is written.

#include "bookings/operations/legacy_booking_writes.h"
#include "rentals/screens/booking_form/booking_form_rules.h"

#include <optional>

namespace nurv {

// "Бронь на несколько велосипедов требует нового API." unless the form has
// exactly one bike.
LegacyBookingCreate legacyBookingCreateFrom(const BookingFormResult& result, const std::optional<RentalPoint>& point);

}  // namespace nurv
