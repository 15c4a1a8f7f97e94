#include "rentals/screens/card/rental_card_rules.h"

#include "cache/lists/booking_projection.h"
#include "core/base/text.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_durations.h"

namespace nurv {

bool isRentalPaymentOpen(const RentalRecord& rental) { return isUnpaidPaymentStatus(rental.payment_status); }

bool isRentalPaid(const RentalRecord& rental) {
    if (isRentalPaymentOpen(rental)) return false;
    const std::string status = normalizedKey(rental.payment_status);
    return status.empty() || status == "paid" || status == "closed" || status == "оплачен" || status == "оплачено";
}

bool isBookingLate(const BookingRecord& booking, const Instant& now) {
    if (normalizedKey(booking.status) == "late") return true;
    if (!isOpenBookingStatus(booking)) return false;
    const std::optional<Instant> start = parseDateTextLocal(booking.start_time);
    return start && *start < now;
}

}  // namespace nurv
