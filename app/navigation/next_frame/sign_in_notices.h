#pragma once
// The small shell rules around sign-in that the frame's notices and lists
// read: a stored report date and the unpaid-rental test.

#include "cache/records/rental_record.h"

#include <QDate>

#include <optional>
#include <string>

namespace nurv {

// An ISO-8601 date or date-time as its date; none for empty or unreadable text.
std::optional<QDate> parseStoredDate(const std::string& text);

// A price above zero with a payment status that is set and is none of
// "paid", "оплачено", "оплачен" (trimmed, lower-cased).
bool isUnpaidRental(const RentalRecord& rental);

}  // namespace nurv
