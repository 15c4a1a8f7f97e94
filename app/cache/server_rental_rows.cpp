/*
 * Builds rental, booking and inventory item records from rows of any JSON kind. The parsers don't
 * share one integer rule: rentals use toIntLenient, while bookings and inventory items go through
 * the text form. The number 3.0 therefore gives 3 in a rental but 0 in a booking. Moving a field
 * from one rule to the other changes what is stored for such input.
 */
#include "cache/server_rental_rows.h"

#include "cache/row_value_rules.h"
#include "core/lenient_double.h"
#include "core/lenient_values.h"

#include <string_view>

namespace nurv {

namespace {

std::string text(const Json& row, std::string_view key, std::string_view fallback = "") {
    // `fallback` replaces null only. An empty text in the row is kept, so a status of "" does not
    // become "active".
    return coerceRowText(rowValue(row, key), fallback);
}

std::optional<std::string> textOrNull(const Json& row, std::string_view key) {
    return coerceRowTextOrNull(rowValue(row, key));
}

// whole number from text, with `whenMissing` for an absent value only.
std::int64_t countFromText(const Json& row, std::string_view key, std::int64_t whenMissing) {
    const Json& value = rowValue(row, key);
    // The null test has to come first because coerceRowInteger would turn null into 0. With 1 as
    // `whenMissing`, null gives 1 but "abc" gives 0.
    return value.is_null() ? whenMissing : coerceRowInteger(value);
}

}  // namespace

std::optional<Json> coerceRowObjectCopy(const Json& value) {
    // A text that contains JSON is not parsed and counts as absent, as does an array. An object is
    // copied in full, so the record doesn't depend on the row afterwards.
    if (!value.is_object()) return std::nullopt;
    return value;
}

RentalRecord parseRentalRow(const Json& row) {
    RentalRecord r;
    r.id = toIntLenient(rowValue(row, "id"), 0);
    r.client_id = coerceRowIntegerOrNullLenient(rowValue(row, "client_id"));
    r.client_name = text(row, "client_name");
    r.client_phone = text(row, "client_phone");
    r.inventory_id = coerceRowIntegerOrNullLenient(rowValue(row, "inventory_id"));
    r.inventory_name = text(row, "inventory_name");
    r.inventory_category = text(row, "inventory_category");
    r.point_name = text(row, "point_name");
    r.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    r.tariff_type = text(row, "tariff_type", "hourly");
    // The second argument is the default: hours and days use 1, half_hours uses 0.
    r.hours = toIntLenient(rowValue(row, "hours"), 1);
    r.half_hours = toIntLenient(rowValue(row, "half_hours"), 0);
    r.days = toIntLenient(rowValue(row, "days"), 1);
    // The narrow card rule applies here, the wide one in parseBookingRow: the number 2 or the text
    // "1" is no card for a rental but is one for a booking.
    r.has_card = coerceRowCardFlag(rowValue(row, "has_card"));
    r.price = toDoubleLenient(rowValue(row, "price"));
    r.pricing_snapshot = coerceRowObjectCopy(rowValue(row, "pricing_snapshot"));
    r.annulment = coerceRowObjectCopy(rowValue(row, "annulment"));
    r.rental_contract = coerceRowObjectCopy(rowValue(row, "rental_contract"));
    r.payment_type = text(row, "payment_type");
    // The defaults differ from those of a booking: a rental row without these keys counts as paid
    // and active, a booking row as unpaid and reserved.
    r.payment_status = text(row, "payment_status", "paid");
    r.status = text(row, "status", "active");
    r.start_time = textOrNull(row, "start_time");
    r.end_time = textOrNull(row, "end_time");
    r.closed_at = textOrNull(row, "closed_at");
    r.created_at = textOrNull(row, "created_at");
    r.group_id = textOrNull(row, "group_id");
    r.local_rental_item_id = textOrNull(row, "local_rental_item_id");
    r.local_inventory_id = textOrNull(row, "local_inventory_id");
    r.deposit_status = text(row, "deposit_status", "none");
    r.deposit_amount = toDoubleLenient(rowValue(row, "deposit_amount"));
    r.deposit_method = text(row, "deposit_method");
    r.deposit_received_at = textOrNull(row, "deposit_received_at");
    r.deposit_resolved_at = textOrNull(row, "deposit_resolved_at");
    r.reopened_at = textOrNull(row, "reopened_at");
    r.reopen_count = toIntLenient(rowValue(row, "reopen_count"), 0);
    r.local_state = text(row, "local_state");
    return r;
}

BookingRecord parseBookingRow(const Json& row) {
    BookingRecord b;
    // An "id" of 0 is not null, so it hides "booking_id".
    b.id = coerceRowInteger(rowValueOr(row, "id", "booking_id"));
    b.pricing_snapshot = coerceRowObjectCopy(rowValue(row, "pricing_snapshot"));
    b.client_id = coerceRowIntegerOrNull(rowValue(row, "client_id"));
    b.client_name = text(row, "client_name");
    b.client_phone = text(row, "client_phone");
    // The client fields are read twice. With only "client_name" in the row, both client_name and
    // customer_name receive it; with only "customer_name", client_name stays empty, since the
    // fallback works one way.
    b.customer_name = coerceRowText(rowValueOr(row, "customer_name", "client_name"));
    b.customer_phone = coerceRowText(rowValueOr(row, "customer_phone", "client_phone"));
    b.inventory_id = coerceRowIntegerOrNull(rowValue(row, "inventory_id"));
    b.inventory_name = text(row, "inventory_name");
    b.inventory_category = coerceRowText(rowValueOr(row, "inventory_category", "category_name"));
    b.point_id = coerceRowIntegerOrNull(rowValue(row, "point_id"));
    b.point_name = text(row, "point_name");
    b.employee_id = coerceRowIntegerOrNull(rowValue(row, "employee_id"));
    b.tariff_type = text(row, "tariff_type", "hourly");
    b.hours = countFromText(row, "hours", 1);
    // Needs no countFromText, as null already gives the wanted 0.
    b.half_hours = coerceRowInteger(rowValue(row, "half_hours"));
    b.days = countFromText(row, "days", 1);
    b.has_card = coerceRowBool(rowValue(row, "has_card"));
    // Falls back on null, not on zero: a "total_price" of 0 with a "price" of 500 gives 0. The
    // prepayment below follows the same rule.
    b.total_price = toDoubleLenient(rowValueOr(row, "total_price", "price"));
    b.prepayment_amount = toDoubleLenient(rowValueOr(row, "prepayment_amount", "prepayment"));
    b.payment_type = text(row, "payment_type");
    b.payment_status = text(row, "payment_status", "unpaid");
    b.status = text(row, "status", "reserved");
    b.start_time = textOrNull(row, "start_time");
    b.end_time = textOrNull(row, "end_time");
    b.free_cancel_until = textOrNull(row, "free_cancel_until");
    b.created_at = textOrNull(row, "created_at");
    b.updated_at = textOrNull(row, "updated_at");
    b.comment = text(row, "comment");
    b.local_booking_id = textOrNull(row, "local_booking_id");
    b.activated_group_id = textOrNull(row, "activated_group_id");
    b.local_state = text(row, "local_state");
    return b;
}

InventoryItemRecord parseInventoryItemRow(const Json& row) {
    InventoryItemRecord item;
    item.id = coerceRowInteger(rowValueOr(row, "id", "inventory_id"));
    item.name = coerceRowText(rowValueOr(row, "name", "inventory_name"));
    // Read from its own key alone. It neither fills category_name nor is filled from it.
    item.category = text(row, "category");
    item.category_name = coerceRowText(rowValueOr(row, "category_name", "inventory_category"));
    // Optional, so an item with no point differs from one whose point reads as 0. The number and
    // partner fields below keep the same difference.
    item.point_id = coerceRowIntegerOrNull(rowValue(row, "point_id"));
    item.point_name = text(row, "point_name");
    item.status = text(row, "status");
    item.price = toDoubleLenient(rowValue(row, "price"));
    item.size = text(row, "size");
    item.has_child_seat = coerceRowBool(rowValue(row, "has_child_seat"));
    item.local_state = text(row, "local_state");
    item.reserved_until = textOrNull(row, "reserved_until");
    item.created_at = textOrNull(row, "created_at");
    item.local_ref = textOrNull(row, "local_ref");
    item.inventory_number = coerceRowIntegerOrNull(rowValue(row, "inventory_number"));
    // Two spellings of the key are accepted, and the first wins unless it is null.
    item.qr_code = coerceRowText(rowValueOr(row, "qr_code", "qrCode"));
    item.revision = coerceRowInteger(rowValue(row, "revision"));
    item.photo_id = textOrNull(row, "photo_id");
    item.photo_url = textOrNull(row, "photo_url");
    // Reads "photo_url" again, so that URL normally stands first in the list. It is trimmed there,
    // while photo_url above keeps the text as it came.
    item.photos = collectInventoryPhotoUrls(row);
    item.description = text(row, "description");
    item.partner_id = textOrNull(row, "partner_id");
    item.partner_name = text(row, "partner_name");
    item.partner_share_bps = coerceRowIntegerOrNull(rowValue(row, "partner_share_bps"));
    item.partner_terms_version = coerceRowIntegerOrNull(rowValue(row, "partner_terms_version"));
    // Not optional: a missing value gives 0, the same as an explicit 0.
    item.minimum_duration_hours = coerceRowInteger(rowValue(row, "minimum_duration_hours"));
    return item;
}

}  // namespace nurv
