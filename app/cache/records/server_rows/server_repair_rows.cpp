/*
 * Turns one JSON row of a repair, a service, a stocked part or a client into a typed record, with
 * no state kept between calls. Three small helpers above the readers add number rules that only
 * some rows need: optional rounded numbers for parts, and whole numbers and flags that accept JSON
 * booleans for clients. Repairs and services read their numbers leniently with an explicit default
 * instead. In parseRepairRow the order of lines matters, since the split flag is worked out from
 * amounts read just before it.
 */
#include "cache/records/server_rows/server_repair_rows.h"

#include "cache/records/projections/repair_projection.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_values.h"

#include <string_view>

namespace nurv {

std::optional<std::int64_t> coerceRowIntegerRoundedOrNull(const Json& value) {
    // The blank test has to come before the conversion, or an empty point id would go through the
    // number rule instead of staying absent; "0" is not blank and stays a present 0.
    if (value.is_null() || isBlank(valueTextForm(value))) return std::nullopt;
    return coerceRowIntegerRounded(value);
}

std::int64_t coerceClientInteger(const Json& value) {
    // Booleans are taken out first because the rule below works on the text form, and "true" is
    // not a decimal number.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return coerceRowInteger(value);
}

// Only exactly 1 counts: true, 1 and "1" give true, while 2 and the text "true", which parses to
// 0, give false.
bool coerceClientFlag(const Json& value) { return coerceClientInteger(value) == 1; }

// Fills the same record as repairRecordFromRow, but reads texts leniently where that one throws on
// a wrong kind. A field added to RepairRecord has to be read in both, or it keeps its default on
// one of the two paths.
RepairRecord parseRepairRow(const Json& row) {
    RepairRecord r;
    r.id = toIntLenient(rowValue(row, "id"), 0);
    r.client_id = coerceRowIntegerOrNullLenient(rowValue(row, "client_id"));
    r.client_name = rowText(row, "client_name");
    r.client_phone = rowText(row, "client_phone");
    r.point_id = coerceRowIntegerOrNullLenient(rowValue(row, "point_id"));
    r.point_name = rowText(row, "point_name");
    r.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    r.service_ids = rowText(row, "service_ids");
    r.service_names = rowText(row, "service_names");
    r.bike_name = rowText(row, "bike_name");
    // repairRecordFromRow, by contrast, keeps the description as it is stored.
    r.description = stripRepairPriceAudit(rowText(row, "description"));
    r.price = rowMoney(row, "price");
    r.labor_amount = rowMoney(row, "labor_amount");
    r.parts_amount = rowMoney(row, "parts_amount");
    // Must stay below the two amounts it tests; moved above them it would see their defaults. A
    // row with a labor share of 500 and no marker comes out as split.
    r.amount_split_explicit = coerceRowFlag(rowValue(row, "amount_split_explicit")) || r.labor_amount.isPositive() ||
                              r.parts_amount.isPositive();
    r.payment_type = rowText(row, "payment_type");
    r.payment_status = rowText(row, "payment_status", "unpaid");
    r.status = rowText(row, "status", "pending");
    r.created_at = rowTextOrNull(row, "created_at");
    r.closed_at = rowTextOrNull(row, "closed_at");
    r.updated_at = rowTextOrNull(row, "updated_at");
    r.admin_name = rowText(row, "admin_name");
    r.services_ids = rowText(row, "services_ids");
    r.parts_ids = rowText(row, "parts_ids");
    r.local_repair_id = rowTextOrNull(row, "local_repair_id");
    r.local_state = rowText(row, "local_state");
    r.paid_amount = rowMoney(row, "paid_amount");
    r.revision = toIntLenient(rowValue(row, "revision"), 1);
    r.warranty_source_repair_id = rowTextOrNull(row, "warranty_source_repair_id");
    r.reopened_at = rowTextOrNull(row, "reopened_at");
    r.reopen_count = toIntLenient(rowValue(row, "reopen_count"), 0);
    return r;
}

ServiceRecord parseServiceRow(const Json& row) {
    ServiceRecord s;
    s.id = toIntLenient(rowValue(row, "id"), 0);
    s.name = rowText(row, "name");
    s.price = rowMoney(row, "price");
    s.description = rowText(row, "description");
    s.category = rowText(row, "category");
    s.labor_minutes = toIntLenient(rowValueOr(row, "labor_minutes", "laborMinutes"), 0);
    s.created_at = rowTextOrNull(row, "created_at");
    s.local_ref = rowTextOrNull(row, "local_ref");
    s.local_state = rowText(row, "local_state");
    return s;
}

PartStockRecord parsePartStockRow(const Json& row) {
    PartStockRecord p;
    // Rounding keeps a number sent as 5.0 at 5, where the whole number rule used for client ids
    // would give 0. Quantity and stock revision rely on the same rule.
    p.id = coerceRowIntegerRounded(rowValue(row, "id"));
    p.name = rowText(row, "name");
    p.sku = rowText(row, "sku");
    p.category = rowText(row, "category");
    p.point_id = coerceRowIntegerRoundedOrNull(rowValue(row, "point_id"));
    p.point_name = rowText(row, "point_name");
    p.quantity = coerceRowIntegerRounded(rowValue(row, "quantity"));
    p.purchase_price = rowMoney(row, "purchase_price");
    p.selling_price = lenientMoneyOf(rowValueOr(row, "selling_price", "price"));
    p.description = rowText(row, "description");
    p.created_at = rowTextOrNull(row, "created_at");
    p.local_ref = rowTextOrNull(row, "local_ref");
    p.local_state = rowText(row, "local_state");
    p.stock_revision = coerceRowIntegerRounded(rowValue(row, "stock_revision"));
    return p;
}

ClientRecord parseClientRow(const Json& row) {
    ClientRecord c;
    c.id = coerceClientInteger(rowValue(row, "id"));
    c.last_name = rowText(row, "last_name");
    c.first_name = rowText(row, "first_name");
    c.middle_name = rowText(row, "middle_name");
    c.phone = rowText(row, "phone");
    c.phone_normalized = rowText(row, "phone_normalized");
    c.has_card = coerceClientFlag(rowValue(row, "has_card"));
    c.passport = rowTextOrNull(row, "passport");
    c.address = rowTextOrNull(row, "address");
    c.referral_source = rowTextOrNull(row, "referral_source");
    // Kept as text, unlike the point_id of repairs and parts, so an identifier that is not a
    // number survives.
    c.registration_point_id = rowTextOrNull(row, "registration_point_id");
    c.registration_point_name = rowTextOrNull(row, "registration_point_name");
    c.registration_channel = rowTextOrNull(row, "registration_channel");
    c.created_at = rowTextOrNull(row, "created_at");
    const Json& photo = rowValueOr(row, "photo_url", "url");
    // thumb_url is the third choice, used only when the first two keys yield null. An empty text
    // from them is not null, so it stands and no thumbnail replaces it.
    c.photo_url = coerceRowTextOrNull(photo.is_null() ? rowValue(row, "thumb_url") : photo);
    c.local_client_id = rowTextOrNull(row, "local_client_id");
    c.balance = rowMoney(row, "balance");
    c.bonus_balance = rowMoney(row, "bonus_balance");
    c.debt_balance = rowMoney(row, "debt_balance");
    c.is_blacklisted = coerceClientFlag(rowValue(row, "is_blacklisted"));
    c.blacklist_reason = rowTextOrNull(row, "blacklist_reason");
    c.blacklist_updated_at = rowTextOrNull(row, "blacklist_updated_at");
    c.blacklist_updated_by_user_id = rowTextOrNull(row, "blacklist_updated_by_user_id");
    c.local_state = rowText(row, "local_state");
    return c;
}

}  // namespace nurv
