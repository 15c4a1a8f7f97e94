/*
 * Turns one cached database row into a RentalRecord, column by column. Texts go through strict
 * readers that raise on a wrong type, while integers, the card flag and amounts go through
 * tolerant ones. Nothing is caught here, so one wrongly typed text column means no record at all
 * for that row.
 */
#include "cache/records/rental_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/json/lenient_values.h"

namespace nurv {

// The promotion discount, the three JSON objects and booking_id are not read from the row and keep
// their struct defaults.
RentalRecord rentalRecordFromRow(const Json& row) {
    RentalRecord r;
    r.id = toIntLenient(rowValue(row, "id"), 0);
    r.client_id = coerceRowIntegerOrNullLenient(rowValue(row, "client_id"));
    r.client_name = strictRowText(row, "client_name");
    r.client_phone = strictRowText(row, "client_phone");
    r.inventory_id = coerceRowIntegerOrNullLenient(rowValue(row, "inventory_id"));
    r.inventory_name = strictRowText(row, "inventory_name");
    r.inventory_category = strictRowText(row, "inventory_category");
    r.point_name = strictRowText(row, "point_name");
    r.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    // The fallback texts and numbers given in this function equal the member defaults in
    // RentalRecord; change both together, or a record read from a row and a default-built one will
    // differ.
    r.tariff_type = strictRowText(row, "tariff_type", "hourly");
    r.hours = toIntLenient(rowValue(row, "hours"), 1);
    r.half_hours = toIntLenient(rowValue(row, "half_hours"), 0);
    r.days = toIntLenient(rowValue(row, "days"), 1);
    r.has_card = coerceRowCardFlag(rowValue(row, "has_card"));
    // The REAL columns are read by the amount rule, as the neighbouring
    // tables read theirs: a text left in one by an older import must not
    // make the whole rental list unreadable.
    r.price = rowMoney(row, "price");
    r.payment_type = strictRowText(row, "payment_type");
    // This fallback counts as paid in isRentalPaid.
    r.payment_status = strictRowText(row, "payment_status", "paid");
    r.status = strictRowText(row, "status", "active");
    // The times stay optional so that absence remains distinct from an empty text:
    // rentalReportTime moves past an absent closed_at to start_time, but not past an empty one.
    r.start_time = strictRowTextOrNull(row, "start_time");
    r.end_time = strictRowTextOrNull(row, "end_time");
    r.closed_at = strictRowTextOrNull(row, "closed_at");
    r.created_at = strictRowTextOrNull(row, "created_at");
    r.group_id = strictRowTextOrNull(row, "group_id");
    r.local_rental_item_id = strictRowTextOrNull(row, "local_rental_item_id");
    r.local_inventory_id = strictRowTextOrNull(row, "local_inventory_id");
    r.deposit_status = strictRowText(row, "deposit_status", "none");
    r.deposit_amount = rowMoney(row, "deposit_amount");
    r.refunded_amount = rowMoney(row, "refunded_amount");
    r.deposit_method = strictRowText(row, "deposit_method");
    r.deposit_received_at = strictRowTextOrNull(row, "deposit_received_at");
    r.deposit_resolved_at = strictRowTextOrNull(row, "deposit_resolved_at");
    r.reopened_at = strictRowTextOrNull(row, "reopened_at");
    r.reopen_count = toIntLenient(rowValue(row, "reopen_count"), 0);
    // isRentalMarkedDeleted tests this text as well as the status, so a deletion word here alone
    // keeps the rental out of the reports.
    r.local_state = strictRowText(row, "local_state");
    return r;
}

}  // namespace nurv
