#pragma once
// The small shell rule around sign-in that the frame's notices and lists
// read: the unpaid-rental test.

#include "cache/records/rental_record.h"

#include <QDate>

#include <optional>
#include <string>

namespace nurv {

// A price above zero with a payment status that is set and is none of
// "paid", "оплачено", "оплачен" (trimmed, lower-cased).
bool isUnpaidRental(const RentalRecord& rental);

}  // namespace nurv
