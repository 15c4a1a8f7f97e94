#pragma once
// Readers of rental, booking and inventory item rows of the legacy backend (its offline
// snapshot, its rental dashboard) and of rows that legacy features assemble
// before storing them. Values may arrive in any JSON kind; these readers
// never fail.

#include "cache/records/booking_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/json.h"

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

// A bike or other inventory item. "inventory_id", "inventory_name",
// "inventory_category" and "qrCode" stand in for "id", "name",
// "category_name" and "qr_code" when those are absent.
InventoryItemRecord parseInventoryItemRow(const Json& row);

}  // namespace nurv
