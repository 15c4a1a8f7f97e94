#pragma once
// The payment and lateness tests that the rental and booking cards and the
// schedule board colour their records by, and the texts of the booking card.

#include "cache/records/booking_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"

#include <string>

namespace nurv {

// The payment is still open: "unpaid", "partial", "partially_paid",
// "payment_pending", or a word containing "не опла".
bool isRentalPaymentOpen(const RentalRecord& rental);
// Not open, and the payment word is empty, "paid", "closed", "оплачен" or
// "оплачено"; any other word counts as not paid.
bool isRentalCardPaid(const RentalRecord& rental);
// "late"; else, for an open booking status, a start time that reads and lies
// before now.
bool isBookingLate(const BookingRecord& booking, const Instant& now);

// "cancelled", "canceled" or "no_show".
bool isBookingCancelled(const BookingRecord& booking);
// "activated".
bool isBookingActivated(const BookingRecord& booking);
// The status label ("бронь", "опоздание", "очередь" while queued, ...), as
// the status settings may rename it.
std::string bookingStatusText(const BookingRecord& booking);
// "сумма …", "предоплата …", the method and the payment state, each when
// present, joined with " · "; may be empty.
std::string bookingPaymentSummary(const BookingRecord& booking);
// "Бронь #17" for the id −17 or 17.
std::string bookingNumberText(const BookingRecord& booking);
// The card's lines "Время", "Тариф" and "Синхронизация".
std::string bookingCardTimeLine(const BookingRecord& booking);
std::string bookingCardTariffLine(const BookingRecord& booking);
std::string bookingCardSyncLine(const BookingRecord& booking);

}  // namespace nurv
