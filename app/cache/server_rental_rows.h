#pragma once
// Readers of rental and booking rows of the legacy backend (its offline
// snapshot, its rental dashboard) and of rows that legacy features assemble
// before storing them. Values may arrive in any JSON kind; these readers
// never fail.

#include "cache/booking_record.h"
#include "cache/rental_record.h"
#include "core/json.h"

#include <optional>

namespace nurv {

// object copy: a copy of the value when it is a JSON object, else absent.
std::optional<Json> coerceRowObjectCopy(const Json& value);

// One rented item of a rental. promotion_discount is never read.
RentalRecord parseRentalRow(const Json& row);

// One booked item. "booking_id", "client_name", "client_phone",
// "category_name", "price" and "prepayment" stand in for "id",
// "customer_name", "customer_phone", "inventory_category", "total_price" and
// "prepayment_amount" when those are absent.
BookingRecord parseBookingRow(const Json& row);

}  // namespace nurv
