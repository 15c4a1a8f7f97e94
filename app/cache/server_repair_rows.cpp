/*
 * Turns loosely typed JSON rows into repair, service, stock and client records. Each parser starts
 * from a default record, fetches values by column name and passes them through a coercion helper,
 * so the helper chosen for a column decides how odd input reads. The integer rules differ on
 * purpose of use: repairs and services take lenient integers with a stated fallback, stock rounds,
 * and clients go through coerceClientInteger, which also takes booleans. No parser here rejects a
 * row.
 */
#include "cache/server_repair_rows.h"

#include "cache/repair_projection.h"
#include "cache/row_value_rules.h"
#include "core/lenient_values.h"
#include "core/value_text_form.h"
#include "core/text.h"

#include <string_view>

namespace nurv {

namespace {

// The fallback is handed to coerceRowText, which decides when it applies; the result is always a
// string, so use textOrNull where a record must be able to hold nothing.
std::string text(const Json& row, std::string_view key, std::string_view fallback = "") {
    return coerceRowText(rowValue(row, key), fallback);
}

std::optional<std::string> textOrNull(const Json& row, std::string_view key) {
    return coerceRowTextOrNull(rowValue(row, key));
}

double amount(const Json& row, std::string_view key) { return toDoubleLenient(rowValue(row, key)); }

}  // namespace

// Null, or a value whose text form is blank, gives nothing instead of a number. Without this test
// a part with no point could not be told from one whose point_id was coerced to some integer.
std::optional<std::int64_t> coerceRowIntegerRoundedOrNull(const Json& value) {
    if (value.is_null() || isBlank(valueTextForm(value))) return std::nullopt;
    return coerceRowIntegerRounded(value);
}

// Booleans are mapped first, true to 1 and false to 0; everything else follows coerceRowInteger.
std::int64_t coerceClientInteger(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return coerceRowInteger(value);
}

// Only exactly 1 counts as set. JSON true becomes 1 and passes, while a value that coerces to 2 or
// -1 reads as false, unlike a test for non-zero.
bool coerceClientFlag(const Json& value) { return coerceClientInteger(value) == 1; }

RepairRecord parseRepairRow(const Json& row) {
    RepairRecord r;
    r.id = toIntLenient(rowValue(row, "id"), 0);
    r.client_id = coerceRowIntegerOrNullLenient(rowValue(row, "client_id"));
    r.client_name = text(row, "client_name");
    r.client_phone = text(row, "client_phone");
    r.point_id = coerceRowIntegerOrNullLenient(rowValue(row, "point_id"));
    r.point_name = text(row, "point_name");
    r.employee_id = coerceRowIntegerOrNullLenient(rowValue(row, "employee_id"));
    r.service_ids = text(row, "service_ids");
    r.service_names = text(row, "service_names");
    r.bike_name = text(row, "bike_name");
    // The record holds the result of stripRepairPriceAudit, not the row's own text, so compare it
    // only with a description stripped in the same way.
    r.description = stripRepairPriceAudit(text(row, "description"));
    r.price = amount(row, "price");
    r.labor_amount = amount(row, "labor_amount");
    r.parts_amount = amount(row, "parts_amount");
    // Needs labor_amount and parts_amount already set above. A row with the flag unset, labor 500
    // and parts 0 still counts as split; with both amounts at 0 the flag alone decides.
    r.amount_split_explicit =
        coerceRowFlag(rowValue(row, "amount_split_explicit")) || r.labor_amount > 0 || r.parts_amount > 0;
    r.payment_type = text(row, "payment_type");
    r.payment_status = text(row, "payment_status", "unpaid");
    r.status = text(row, "status", "pending");
    r.created_at = textOrNull(row, "created_at");
    r.closed_at = textOrNull(row, "closed_at");
    r.updated_at = textOrNull(row, "updated_at");
    r.admin_name = text(row, "admin_name");
    // services_ids and service_ids are two separate columns with their own fields; one does not
    // stand in for the other.
    r.services_ids = text(row, "services_ids");
    r.parts_ids = text(row, "parts_ids");
    r.local_repair_id = textOrNull(row, "local_repair_id");
    r.local_state = text(row, "local_state");
    r.paid_amount = amount(row, "paid_amount");
    // An unusable revision falls back to 1, whereas the id and reopen_count fall back to 0.
    r.revision = toIntLenient(rowValue(row, "revision"), 1);
    r.warranty_source_repair_id = textOrNull(row, "warranty_source_repair_id");
    r.reopened_at = textOrNull(row, "reopened_at");
    r.reopen_count = toIntLenient(rowValue(row, "reopen_count"), 0);
    return r;
}

ServiceRecord parseServiceRow(const Json& row) {
    ServiceRecord s;
    s.id = toIntLenient(rowValue(row, "id"), 0);
    s.name = text(row, "name");
    s.price = amount(row, "price");
    s.description = text(row, "description");
    s.category = text(row, "category");
    // The duration is accepted under either spelling of its key.
    s.labor_minutes = toIntLenient(rowValueOr(row, "labor_minutes", "laborMinutes"), 0);
    s.created_at = textOrNull(row, "created_at");
    s.local_ref = textOrNull(row, "local_ref");
    s.local_state = text(row, "local_state");
    return s;
}

// Id, quantity and stock_revision share the rounding coercion, so these three must change together
// if the rule for whole numbers does.
PartStockRecord parsePartStockRow(const Json& row) {
    PartStockRecord p;
    p.id = coerceRowIntegerRounded(rowValue(row, "id"));
    p.name = text(row, "name");
    p.sku = text(row, "sku");
    p.category = text(row, "category");
    p.point_id = coerceRowIntegerRoundedOrNull(rowValue(row, "point_id"));
    p.point_name = text(row, "point_name");
    p.quantity = coerceRowIntegerRounded(rowValue(row, "quantity"));
    p.purchase_price = amount(row, "purchase_price");
    // The selling price may also arrive under the key price.
    p.selling_price = toDoubleLenient(rowValueOr(row, "selling_price", "price"));
    p.description = text(row, "description");
    p.created_at = textOrNull(row, "created_at");
    p.local_ref = textOrNull(row, "local_ref");
    p.local_state = text(row, "local_state");
    p.stock_revision = coerceRowIntegerRounded(rowValue(row, "stock_revision"));
    return p;
}

ClientRecord parseClientRow(const Json& row) {
    ClientRecord c;
    c.id = coerceClientInteger(rowValue(row, "id"));
    c.last_name = text(row, "last_name");
    c.first_name = text(row, "first_name");
    c.middle_name = text(row, "middle_name");
    c.phone = text(row, "phone");
    c.phone_normalized = text(row, "phone_normalized");
    c.has_card = coerceClientFlag(rowValue(row, "has_card"));
    c.passport = textOrNull(row, "passport");
    c.address = textOrNull(row, "address");
    c.referral_source = textOrNull(row, "referral_source");
    // The registration point stays text here, while repairs and stock read their point_id as an
    // integer; convert before comparing them.
    c.registration_point_id = textOrNull(row, "registration_point_id");
    c.registration_point_name = textOrNull(row, "registration_point_name");
    c.registration_channel = textOrNull(row, "registration_channel");
    c.created_at = textOrNull(row, "created_at");
    const Json& photo = rowValueOr(row, "photo_url", "url");
    // The photo is looked for under photo_url, url and then thumb_url. Only null leads on to
    // thumb_url: an empty string held in photo goes to the coercion as it is, and the thumbnail is
    // not read.
    c.photo_url = coerceRowTextOrNull(photo.is_null() ? rowValue(row, "thumb_url") : photo);
    c.local_client_id = textOrNull(row, "local_client_id");
    c.balance = amount(row, "balance");
    c.bonus_balance = amount(row, "bonus_balance");
    c.debt_balance = amount(row, "debt_balance");
    c.is_blacklisted = coerceClientFlag(rowValue(row, "is_blacklisted"));
    c.blacklist_reason = textOrNull(row, "blacklist_reason");
    c.blacklist_updated_at = textOrNull(row, "blacklist_updated_at");
    c.blacklist_updated_by_user_id = textOrNull(row, "blacklist_updated_by_user_id");
    c.local_state = text(row, "local_state");
    return c;
}

}  // namespace nurv
