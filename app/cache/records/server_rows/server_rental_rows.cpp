/*
 * Turns one JSON row of a rental, a booking or an inventory item into a typed record, key by key,
 * with no state kept between calls. The readers look alike but differ in their whole number rules,
 * their defaults and the second key names they accept, so a line moved from one to another can
 * change what a row means. Amounts, texts and optional texts go through the shared row value
 * rules, and nested objects are copied whole by coerceRowObjectCopy.
 */
#include "cache/records/server_rows/server_rental_rows.h"

#include "cache/records/values/row_value_rules.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"

#include <string_view>

namespace nurv {

namespace {

// whole number from text, with `whenMissing` for an absent value only.
std::int64_t countFromText(const Json& row, std::string_view key, std::int64_t whenMissing) {
    const Json& value = rowValue(row, key);
    // A null gives whenMissing, but a present value that does not parse is not replaced by it:
    // with whenMissing 1, absent hours give 1, while "abc" gives 0, as does "0".
    return value.is_null() ? whenMissing : coerceRowInteger(value);
}

}  // namespace

// The kind alone decides: an empty object {} is present, while a text that holds "{}" is absent,
// since no text is parsed here. The result is a copy, so the record does not depend on the row
// staying alive.
std::optional<Json> coerceRowObjectCopy(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    return value;
}

RentalRecord parseRentalRow(const Json& row) {
    RentalRecord r;
    r.id = toIntLenient(rowValue(row, "id"), 0);
    r.client_id = coerceRowIntegerOrNullLenient(rowValue(row, "client_id"));
    r.client_name = rowText(row, "client_name");
    r.client_phone = rowText(row, "client_phone");
    r.inventory_id = coerceRowIntegerOrNullLenient(rowValue(row, "inventory_id"));
    r.inventory_name = rowText(row, "inventory_name");
    r.inventory_category = rowText(row, "inventory_category");
    r.point_name = rowText(row, "point_name");
    r.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    r.tariff_type = rowText(row, "tariff_type", "hourly");
    // Rentals take hours and days through toIntLenient with a default of 1; bookings use
    // countFromText for the same keys. The two rules are separate, so a change to one does not
    // carry over to the other.
    r.hours = toIntLenient(rowValue(row, "hours"), 1);
    r.half_hours = toIntLenient(rowValue(row, "half_hours"), 0);
    r.days = toIntLenient(rowValue(row, "days"), 1);
    // Read by the card flag rule, whereas parseBookingRow reads the same key by the plain bool
    // rule.
    r.has_card = coerceRowCardFlag(rowValue(row, "has_card"));
    r.price = rowMoney(row, "price");
    r.pricing_snapshot = coerceRowObjectCopy(rowValue(row, "pricing_snapshot"));
    r.annulment = coerceRowObjectCopy(rowValue(row, "annulment"));
    r.rental_contract = coerceRowObjectCopy(rowValue(row, "rental_contract"));
    r.payment_type = rowText(row, "payment_type");
    // A rental row without a payment status counts as paid, while a booking row without one counts
    // as unpaid. The status defaults differ too: "active" here, "reserved" there.
    r.payment_status = rowText(row, "payment_status", "paid");
    r.status = rowText(row, "status", "active");
    r.start_time = rowTextOrNull(row, "start_time");
    r.end_time = rowTextOrNull(row, "end_time");
    r.closed_at = rowTextOrNull(row, "closed_at");
    r.created_at = rowTextOrNull(row, "created_at");
    r.group_id = rowTextOrNull(row, "group_id");
    r.local_rental_item_id = rowTextOrNull(row, "local_rental_item_id");
    r.local_inventory_id = rowTextOrNull(row, "local_inventory_id");
    r.deposit_status = rowText(row, "deposit_status", "none");
    r.deposit_amount = rowMoney(row, "deposit_amount");
    r.deposit_method = rowText(row, "deposit_method");
    r.deposit_received_at = rowTextOrNull(row, "deposit_received_at");
    r.deposit_resolved_at = rowTextOrNull(row, "deposit_resolved_at");
    r.reopened_at = rowTextOrNull(row, "reopened_at");
    r.reopen_count = toIntLenient(rowValue(row, "reopen_count"), 0);
    r.local_state = rowText(row, "local_state");
    return r;
}

BookingRecord parseBookingRow(const Json& row) {
    BookingRecord b;
    // With neither key present the id is 0, because an absent value counts as "0" in this whole
    // number rule.
    b.id = coerceRowInteger(rowValueOr(row, "id", "booking_id"));
    b.pricing_snapshot = coerceRowObjectCopy(rowValue(row, "pricing_snapshot"));
    b.client_id = coerceRowIntegerOrNull(rowValue(row, "client_id"));
    b.client_name = rowText(row, "client_name");
    b.client_phone = rowText(row, "client_phone");
    // The fallback works one way only: a row with just client_name fills both name fields, but a
    // row with just customer_name leaves client_name without it. The phones behave the same.
    b.customer_name = coerceRowText(rowValueOr(row, "customer_name", "client_name"));
    b.customer_phone = coerceRowText(rowValueOr(row, "customer_phone", "client_phone"));
    b.inventory_id = coerceRowIntegerOrNull(rowValue(row, "inventory_id"));
    b.inventory_name = rowText(row, "inventory_name");
    b.inventory_category = coerceRowText(rowValueOr(row, "inventory_category", "category_name"));
    b.point_id = coerceRowIntegerOrNull(rowValue(row, "point_id"));
    b.point_name = rowText(row, "point_name");
    b.employee_id = coerceRowIntegerOrNull(rowValue(row, "employee_id"));
    b.tariff_type = rowText(row, "tariff_type", "hourly");
    b.hours = countFromText(row, "hours", 1);
    b.half_hours = coerceRowInteger(rowValue(row, "half_hours"));
    b.days = countFromText(row, "days", 1);
    b.has_card = coerceRowBool(rowValue(row, "has_card"));
    // rowMoney takes a single key, so an amount with a second name is first picked by rowValueOr
    // and then converted.
    b.total_price = lenientMoneyOf(rowValueOr(row, "total_price", "price"));
    b.prepayment_amount = lenientMoneyOf(rowValueOr(row, "prepayment_amount", "prepayment"));
    b.payment_type = rowText(row, "payment_type");
    b.payment_status = rowText(row, "payment_status", "unpaid");
    b.status = rowText(row, "status", "reserved");
    b.start_time = rowTextOrNull(row, "start_time");
    b.end_time = rowTextOrNull(row, "end_time");
    b.free_cancel_until = rowTextOrNull(row, "free_cancel_until");
    b.created_at = rowTextOrNull(row, "created_at");
    b.updated_at = rowTextOrNull(row, "updated_at");
    b.comment = rowText(row, "comment");
    b.local_booking_id = rowTextOrNull(row, "local_booking_id");
    b.activated_group_id = rowTextOrNull(row, "activated_group_id");
    b.local_state = rowText(row, "local_state");
    return b;
}

InventoryItemRecord parseInventoryItemRow(const Json& row) {
    InventoryItemRecord item;
    // The second names are the keys under which rental and booking rows describe their item. The
    // first name wins when both are there: id 7 with inventory_id 12 gives 7.
    item.id = coerceRowInteger(rowValueOr(row, "id", "inventory_id"));
    item.name = coerceRowText(rowValueOr(row, "name", "inventory_name"));
    item.category = rowText(row, "category");
    item.category_name = coerceRowText(rowValueOr(row, "category_name", "inventory_category"));
    item.point_id = coerceRowIntegerOrNull(rowValue(row, "point_id"));
    item.point_name = rowText(row, "point_name");
    item.status = rowText(row, "status");
    item.price = rowMoney(row, "price");
    item.size = rowText(row, "size");
    item.has_child_seat = coerceRowBool(rowValue(row, "has_child_seat"));
    item.local_state = rowText(row, "local_state");
    item.reserved_until = rowTextOrNull(row, "reserved_until");
    item.created_at = rowTextOrNull(row, "created_at");
    item.local_ref = rowTextOrNull(row, "local_ref");
    item.inventory_number = coerceRowIntegerOrNull(rowValue(row, "inventory_number"));
    item.qr_code = coerceRowText(rowValueOr(row, "qr_code", "qrCode"));
    // An absent revision gives 0 here, unlike parseRepairRow, which starts at 1.
    item.revision = coerceRowInteger(rowValue(row, "revision"));
    item.photo_id = rowTextOrNull(row, "photo_id");
    item.photo_url = rowTextOrNull(row, "photo_url");
    item.photos = collectInventoryPhotoUrls(row);
    item.description = rowText(row, "description");
    item.partner_id = rowTextOrNull(row, "partner_id");
    item.partner_name = rowText(row, "partner_name");
    // Stays absent rather than 0, so an item with no recorded share can be told from one whose
    // share is zero.
    item.partner_share_bps = coerceRowIntegerOrNull(rowValue(row, "partner_share_bps"));
    item.partner_terms_version = coerceRowIntegerOrNull(rowValue(row, "partner_terms_version"));
    // An absent minimum gives 0, not the 1 that a booking's missing hours get.
    item.minimum_duration_hours = coerceRowInteger(rowValue(row, "minimum_duration_hours"));
    return item;
}

}  // namespace nurv
