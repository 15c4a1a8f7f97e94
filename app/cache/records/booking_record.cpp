/*
 * Turns one cached row into a booking value under two sets of rules. The id and the text columns
 * are strict, so a value of the wrong kind raises and the caller gets no half-filled record.
 * Reference ids, counts and the card flag are lenient and fall back instead. The record's
 * pricing_snapshot is not read from the row and stays empty.
 */
#include "cache/records/booking_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"

namespace nurv {

BookingRecord bookingRecordFromRow(const Json& row) {
    BookingRecord b;
    b.id = strictRowInteger(row, "id");
    // Reference ids and counts are read by the same lenient rules as the
    // rental_cache columns of the same types, so that one odd value does not
    // make the whole booking list unreadable.
    b.client_id = coerceRowIntegerOrNullLenient(rowValue(row, "client_id"));
    b.client_name = strictRowText(row, "client_name");
    b.client_phone = strictRowText(row, "client_phone");
    b.customer_name = strictRowText(row, "customer_name");
    b.customer_phone = strictRowText(row, "customer_phone");
    b.inventory_id = coerceRowIntegerOrNullLenient(rowValue(row, "inventory_id"));
    b.inventory_name = strictRowText(row, "inventory_name");
    b.inventory_category = strictRowText(row, "inventory_category");
    b.point_id = coerceRowIntegerOrNullLenient(rowValue(row, "point_id"));
    b.point_name = strictRowText(row, "point_name");
    b.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    // The fallbacks passed here and for the two statuses repeat the member defaults of the struct;
    // change both together, or a record read from a row and one built in code will start out
    // different.
    b.tariff_type = strictRowText(row, "tariff_type", "hourly");
    // An unreadable count gives one hour, one day and no half hour, again the defaults of the
    // struct.
    b.hours = toIntLenient(rowValue(row, "hours"), 1);
    b.half_hours = toIntLenient(rowValue(row, "half_hours"), 0);
    b.days = toIntLenient(rowValue(row, "days"), 1);
    b.has_card = coerceRowBool(rowValue(row, "has_card"));
    b.total_price = rowMoney(row, "total_price");
    b.prepayment_amount = rowMoney(row, "prepayment_amount");
    b.payment_type = strictRowText(row, "payment_type");
    b.payment_status = strictRowText(row, "payment_status", "unpaid");
    b.status = strictRowText(row, "status", "reserved");
    // These columns stay optional, so a booking without a start, an end or a local id holds no
    // value rather than empty text.
    b.start_time = strictRowTextOrNull(row, "start_time");
    b.end_time = strictRowTextOrNull(row, "end_time");
    b.free_cancel_until = strictRowTextOrNull(row, "free_cancel_until");
    b.created_at = strictRowTextOrNull(row, "created_at");
    b.updated_at = strictRowTextOrNull(row, "updated_at");
    b.comment = strictRowText(row, "comment");
    b.local_booking_id = strictRowTextOrNull(row, "local_booking_id");
    b.activated_group_id = strictRowTextOrNull(row, "activated_group_id");
    b.local_state = strictRowText(row, "local_state");
    return b;
}

}  // namespace nurv
