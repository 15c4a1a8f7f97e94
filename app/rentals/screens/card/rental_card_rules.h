#pragma once
// The payment and lateness tests that the rental and booking cards and the
// schedule board colour their records by.

#include "cache/records/booking_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"

namespace nurv {

// The payment is still open: "unpaid", "partial", "partially_paid",
// "payment_pending", or a word containing "не опла".
bool isRentalPaymentOpen(const RentalRecord& rental);
// Not open, and the payment word is empty, "paid", "closed", "оплачен" or
// "оплачено"; any other word counts as not paid.
bool isRentalPaid(const RentalRecord& rental);
// "late"; else, for an open booking status, a start time that reads and lies
// before now.
bool isBookingLate(const BookingRecord& booking, const Instant& now);

}  // namespace nurv
