/*
 * Turns a finished booking form into the legacy writer's input, throwing before anything is copied
 * when the form has no bike or several.
 */
#include "bookings/screens/legacy_booking_request.h"

#include "core/base/errors.h"

namespace nurv {

LegacyBookingCreate legacyBookingCreateFrom(const BookingFormResult& result, const std::optional<RentalPoint>& point) {
    if (result.items.size() != 1) throw StateError("Бронь на несколько велосипедов требует нового API.");
    LegacyBookingCreate create;
    create.client = result.client;
    create.bike = result.items.front();
    create.point = point;
    create.start = result.start;
    create.hours = result.hours;
    create.halfHour = result.halfHour;
    create.days = result.days;
    create.tariffKind = result.tariffKind;
    create.total = result.price;
    create.prepayment = result.prepayment;
    create.prepaymentMethod = result.prepaymentMethod;
    create.comment = result.comment;
    // An id of 7 is passed on; 0 or a negative one leaves the employeeId of the new record at its
    // default.
    if (result.employeeId > 0) create.employeeId = result.employeeId;
    return create;
}

}  // namespace nurv
