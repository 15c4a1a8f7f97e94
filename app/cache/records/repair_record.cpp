#include "cache/records/repair_record.h"

#include "cache/records/values/row_value_rules.h"
#include "cache/records/values/strict_row_values.h"
#include "core/json/lenient_values.h"

namespace nurv {

RepairRecord repairRecordFromRow(const Json& row) {
    RepairRecord r;
    r.id = toIntLenient(rowValue(row, "id"), 0);
    // Reference ids and amounts are read leniently, like the columns of the
    // same types that the row also reads leniently (id, paid_amount): one
    // odd value must not make the whole repair list unreadable.
    r.client_id = coerceRowIntegerOrNullLenient(rowValue(row, "client_id"));
    r.client_name = strictRowText(row, "client_name");
    r.client_phone = strictRowText(row, "client_phone");
    r.point_id = coerceRowIntegerOrNullLenient(rowValue(row, "point_id"));
    r.point_name = strictRowText(row, "point_name");
    r.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    r.service_ids = strictRowText(row, "service_ids");
    r.service_names = strictRowText(row, "service_names");
    r.bike_name = strictRowText(row, "bike_name");
    r.description = strictRowText(row, "description");
    r.price = rowMoney(row, "price");
    r.labor_amount = rowMoney(row, "labor_amount");
    r.parts_amount = rowMoney(row, "parts_amount");
    // Orders stored with a split but without the marker still count as split.
    r.amount_split_explicit = coerceRowFlag(rowValue(row, "amount_split_explicit")) || r.labor_amount.isPositive() ||
                              r.parts_amount.isPositive();
    r.payment_type = strictRowText(row, "payment_type");
    r.payment_status = strictRowText(row, "payment_status", "unpaid");
    r.status = strictRowText(row, "status", "pending");
    r.created_at = strictRowTextOrNull(row, "created_at");
    r.closed_at = strictRowTextOrNull(row, "closed_at");
    r.updated_at = strictRowTextOrNull(row, "updated_at");
    r.admin_name = strictRowText(row, "admin_name");
    r.services_ids = strictRowText(row, "services_ids");
    r.parts_ids = strictRowText(row, "parts_ids");
    r.local_repair_id = strictRowTextOrNull(row, "local_repair_id");
    r.local_state = strictRowText(row, "local_state");
    r.paid_amount = rowMoney(row, "paid_amount");
    r.revision = toIntLenient(rowValue(row, "revision"), 1);
    r.warranty_source_repair_id = anyRowTextOrNull(row, "warranty_source_repair_id");
    r.reopened_at = anyRowTextOrNull(row, "reopened_at");
    r.reopen_count = toIntLenient(rowValue(row, "reopen_count"), 0);
    return r;
}

}  // namespace nurv
