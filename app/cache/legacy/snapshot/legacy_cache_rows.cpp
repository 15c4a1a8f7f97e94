/*
 * Turns typed records into rows of the legacy read caches and writes such rows. The builders share
 * one shape: a JSON object whose keys are column names, returned together with the record's id and
 * its trimmed local reference. The id and reference steer the import's decisions, while
 * insertLegacyCacheRow writes only the column object and cached_at, deriving the SQL column list
 * from the object's keys. A key added to a builder therefore needs a column of that name in the
 * cache table. Rows made offline take their id from unusedPendingRowId before they are written.
 */
#include "cache/legacy/snapshot/legacy_cache_rows.h"

#include "core/base/text.h"
#include "core/records/money_value.h"

#include <optional>

namespace nurv {

namespace {

// An absent value becomes JSON null instead of a left-out key, so the column stays in the INSERT
// and every row of a table names the same columns. Both branches of the conditional have to be
// Json, which is why the value is wrapped.
template <typename T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}

// Stored as the numbers 1 and 0, not as JSON booleans.
Json flag(bool value) { return value ? 1 : 0; }

// A missing reference and a blank one both come out as empty text, which the import reads as "no
// reference". Trimming matches what the outbox scan does to its references, so " a1 " here and
// "a1" there meet in the set lookup. The column of the row keeps the text as the record holds it.
std::string referenceOf(const std::optional<std::string>& value) { return trimText(value.value_or("")); }

}  // namespace

// A rental's reference is its group_id, because a pending rental.create is recognised by the
// group_id in its payload. Rentals of one group thus carry the same reference.
LegacyCacheRow legacyRentalCacheRow(const RentalRecord& r) {
    Json c = Json::object();
    c["id"] = r.id;
    c["client_id"] = orNull(r.client_id);
    c["client_name"] = r.client_name;
    c["client_phone"] = r.client_phone;
    c["inventory_id"] = orNull(r.inventory_id);
    c["inventory_name"] = r.inventory_name;
    c["inventory_category"] = r.inventory_category;
    c["point_name"] = r.point_name;
    c["employee_id"] = orNull(r.employee_id);
    c["tariff_type"] = r.tariff_type;
    c["hours"] = r.hours;
    c["half_hours"] = r.half_hours;
    c["days"] = r.days;
    c["has_card"] = flag(r.has_card);
    // Amounts go through moneyJsonReal here and in the other builders, so one representation of
    // money reaches the caches.
    c["price"] = moneyJsonReal(r.price);
    c["payment_type"] = r.payment_type;
    c["payment_status"] = r.payment_status;
    c["status"] = r.status;
    c["start_time"] = orNull(r.start_time);
    c["end_time"] = orNull(r.end_time);
    c["closed_at"] = orNull(r.closed_at);
    c["created_at"] = orNull(r.created_at);
    c["group_id"] = orNull(r.group_id);
    c["local_state"] = r.local_state;
    // The id is held twice: the import filters on the row's own id, but the INSERT takes the one
    // in the columns, so both must come from the same field. The column object is moved, so c must
    // not be read afterwards.
    return {r.id, referenceOf(r.group_id), std::move(c)};
}

// The reference comes from local_ref, as it does for employees, parts, services and inventory; an
// import of these tables has to be paired with LegacyReferenceColumn::localRef.
LegacyCacheRow legacyUserCacheRow(const UserRecord& u) {
    Json c = Json::object();
    c["id"] = u.id;
    c["username"] = u.username;
    c["fullname"] = u.fullname;
    c["role"] = u.role;
    c["employee_id"] = orNull(u.employee_id);
    c["permissions"] = u.permissions;
    c["local_ref"] = orNull(u.local_ref);
    c["local_state"] = u.local_state;
    return {u.id, referenceOf(u.local_ref), std::move(c)};
}

LegacyCacheRow legacyEmployeeCacheRow(const EmployeeRecord& e) {
    Json c = Json::object();
    c["id"] = e.id;
    c["name"] = e.name;
    c["point_id"] = orNull(e.point_id);
    c["point_name"] = e.point_name;
    c["phone"] = e.phone;
    c["passport"] = e.passport;
    c["address"] = e.address;
    c["salary_per_shift"] = moneyJsonReal(e.salary_per_shift);
    // The two percentages are copied as they are; only the salary is an amount of money and gets
    // converted.
    c["repair_percent"] = e.repair_percent;
    c["parts_percent"] = e.parts_percent;
    c["created_at"] = orNull(e.created_at);
    c["local_ref"] = orNull(e.local_ref);
    c["local_state"] = e.local_state;
    return {e.id, referenceOf(e.local_ref), std::move(c)};
}

LegacyCacheRow legacyPartCacheRow(const PartStockRecord& p) {
    Json c = Json::object();
    c["id"] = p.id;
    c["name"] = p.name;
    c["sku"] = p.sku;
    c["category"] = p.category;
    c["point_id"] = orNull(p.point_id);
    c["point_name"] = p.point_name;
    // A stock count, so it skips the money conversion that the two prices below need.
    c["quantity"] = p.quantity;
    c["purchase_price"] = moneyJsonReal(p.purchase_price);
    c["selling_price"] = moneyJsonReal(p.selling_price);
    c["created_at"] = orNull(p.created_at);
    c["local_ref"] = orNull(p.local_ref);
    c["local_state"] = p.local_state;
    return {p.id, referenceOf(p.local_ref), std::move(c)};
}

LegacyCacheRow legacyServiceCacheRow(const ServiceRecord& s) {
    Json c = Json::object();
    c["id"] = s.id;
    c["name"] = s.name;
    c["price"] = moneyJsonReal(s.price);
    c["description"] = s.description;
    c["category"] = s.category;
    c["labor_minutes"] = s.labor_minutes;
    c["created_at"] = orNull(s.created_at);
    c["local_ref"] = orNull(s.local_ref);
    c["local_state"] = s.local_state;
    return {s.id, referenceOf(s.local_ref), std::move(c)};
}

// The reference is local_repair_id, which matches LegacyReferenceColumn::localRepairId when
// placeholders are looked up.
LegacyCacheRow repairCacheRowFromRecord(const RepairRecord& r) {
    Json c = Json::object();
    c["id"] = r.id;
    c["client_id"] = orNull(r.client_id);
    c["client_name"] = r.client_name;
    c["client_phone"] = r.client_phone;
    c["point_id"] = orNull(r.point_id);
    c["point_name"] = r.point_name;
    c["employee_id"] = orNull(r.employee_id);
    c["service_ids"] = r.service_ids;
    c["service_names"] = r.service_names;
    c["bike_name"] = r.bike_name;
    c["description"] = r.description;
    c["price"] = moneyJsonReal(r.price);
    c["labor_amount"] = moneyJsonReal(r.labor_amount);
    c["parts_amount"] = moneyJsonReal(r.parts_amount);
    // Goes through flag like the other booleans, so that the column holds a number next to the two
    // amounts it belongs with.
    c["amount_split_explicit"] = flag(r.amount_split_explicit);
    c["payment_type"] = r.payment_type;
    c["payment_status"] = r.payment_status;
    c["status"] = r.status;
    c["created_at"] = orNull(r.created_at);
    c["closed_at"] = orNull(r.closed_at);
    c["updated_at"] = orNull(r.updated_at);
    c["admin_name"] = r.admin_name;
    // Not a repetition of service_ids above: the record has both fields and the table a column for
    // each, so the two spellings must not be merged or swapped.
    c["services_ids"] = r.services_ids;
    c["parts_ids"] = r.parts_ids;
    c["local_repair_id"] = orNull(r.local_repair_id);
    c["local_state"] = r.local_state;
    return {r.id, referenceOf(r.local_repair_id), std::move(c)};
}

// Client and customer names and phones are separate columns, each filled from its own field with
// no fallback from one to the other. An empty customer_name stays empty even when client_name is
// set.
LegacyCacheRow legacyBookingCacheRow(const BookingRecord& b) {
    Json c = Json::object();
    c["id"] = b.id;
    c["client_id"] = orNull(b.client_id);
    c["client_name"] = b.client_name;
    c["client_phone"] = b.client_phone;
    c["customer_name"] = b.customer_name;
    c["customer_phone"] = b.customer_phone;
    c["inventory_id"] = orNull(b.inventory_id);
    c["inventory_name"] = b.inventory_name;
    c["inventory_category"] = b.inventory_category;
    c["point_id"] = orNull(b.point_id);
    c["point_name"] = b.point_name;
    c["employee_id"] = orNull(b.employee_id);
    c["tariff_type"] = b.tariff_type;
    c["hours"] = b.hours;
    c["half_hours"] = b.half_hours;
    c["days"] = b.days;
    c["has_card"] = flag(b.has_card);
    c["total_price"] = moneyJsonReal(b.total_price);
    c["prepayment_amount"] = moneyJsonReal(b.prepayment_amount);
    c["payment_type"] = b.payment_type;
    c["payment_status"] = b.payment_status;
    c["status"] = b.status;
    c["start_time"] = orNull(b.start_time);
    c["end_time"] = orNull(b.end_time);
    c["free_cancel_until"] = orNull(b.free_cancel_until);
    c["created_at"] = orNull(b.created_at);
    c["updated_at"] = orNull(b.updated_at);
    c["comment"] = b.comment;
    c["local_booking_id"] = orNull(b.local_booking_id);
    // Only a plain column here. The row's reference is local_booking_id, so a pending creation is
    // matched by the booking and not by this group.
    c["activated_group_id"] = orNull(b.activated_group_id);
    c["local_state"] = b.local_state;
    return {b.id, referenceOf(b.local_booking_id), std::move(c)};
}

LegacyCacheRow legacyIncomeCacheRow(const CashIncomeRecord& i) {
    Json c = Json::object();
    c["id"] = i.id;
    c["date"] = i.date;
    c["category"] = i.category;
    c["amount"] = moneyJsonReal(i.amount);
    c["payment_type"] = i.payment_type;
    c["point_name"] = i.point_name;
    c["employee_id"] = orNull(i.employee_id);
    c["comment"] = i.comment;
    c["actor_name"] = i.actor_name;
    // The same value, trimmed, becomes the row's reference below; the expense builder does this
    // with local_expense_id.
    c["local_income_id"] = orNull(i.local_income_id);
    c["local_state"] = i.local_state;
    return {i.id, referenceOf(i.local_income_id), std::move(c)};
}

LegacyCacheRow legacyExpenseCacheRow(const CashOperationRecord& e) {
    Json c = Json::object();
    c["id"] = e.id;
    c["date"] = e.date;
    c["category"] = e.category;
    c["amount"] = moneyJsonReal(e.amount);
    c["comment"] = e.comment;
    c["payment_type"] = e.payment_type;
    c["point_name"] = e.point_name;
    c["employee_id"] = orNull(e.employee_id);
    c["actor_name"] = e.actor_name;
    c["local_expense_id"] = orNull(e.local_expense_id);
    // The two entity columns are optional independently of each other, and nothing here checks
    // that they are set together.
    c["entity_type"] = orNull(e.entity_type);
    c["entity_id"] = orNull(e.entity_id);
    c["local_state"] = e.local_state;
    return {e.id, referenceOf(e.local_expense_id), std::move(c)};
}

// Cash amounts are converted one by one and none is computed from the others; a difference between
// cash_end and cash_expected is stored as it stands.
LegacyCacheRow legacyShiftCacheRow(const EmployeeShiftRecord& s) {
    Json c = Json::object();
    c["id"] = s.id;
    c["employee_id"] = orNull(s.employee_id);
    c["employee_name"] = s.employee_name;
    c["point_name"] = s.point_name;
    c["date"] = s.date;
    c["status"] = s.status;
    c["started_at"] = orNull(s.started_at);
    c["completed_at"] = orNull(s.completed_at);
    c["schedule_source"] = s.schedule_source;
    c["cash_start"] = moneyJsonReal(s.cash_start);
    c["cash_end"] = moneyJsonReal(s.cash_end);
    c["cash_expected"] = moneyJsonReal(s.cash_expected);
    c["is_cash_closed"] = flag(s.is_cash_closed);
    c["local_shift_id"] = orNull(s.local_shift_id);
    c["local_state"] = s.local_state;
    return {s.id, referenceOf(s.local_shift_id), std::move(c)};
}

LegacyCacheRow legacyInventoryCacheRow(const InventoryItemRecord& i) {
    Json c = Json::object();
    c["id"] = i.id;
    c["name"] = i.name;
    c["category"] = i.category;
    c["category_name"] = i.category_name;
    c["point_id"] = orNull(i.point_id);
    c["point_name"] = i.point_name;
    c["status"] = i.status;
    c["price"] = moneyJsonReal(i.price);
    c["size"] = i.size;
    c["has_child_seat"] = flag(i.has_child_seat);
    // Null when the record has no reservation end, which keeps it apart from an empty text.
    c["reserved_until"] = orNull(i.reserved_until);
    c["created_at"] = orNull(i.created_at);
    c["local_ref"] = orNull(i.local_ref);
    c["local_state"] = i.local_state;
    return {i.id, referenceOf(i.local_ref), std::move(c)};
}

// The referral source is taken from the argument alone, so a caller that wants a particular value
// kept has to pass it in; nullopt writes null.
LegacyCacheRow legacyClientRow(const ClientRecord& k, const std::optional<std::string>& referralSource) {
    Json c = Json::object();
    c["id"] = k.id;
    c["last_name"] = k.last_name;
    c["first_name"] = k.first_name;
    c["middle_name"] = k.middle_name;
    c["phone"] = k.phone;
    c["phone_normalized"] = k.phone_normalized;
    c["passport"] = orNull(k.passport);
    c["address"] = orNull(k.address);
    c["referral_source"] = orNull(referralSource);
    c["has_card"] = flag(k.has_card);
    c["created_at"] = orNull(k.created_at);
    c["photo_url"] = orNull(k.photo_url);
    c["local_client_id"] = orNull(k.local_client_id);
    // A constant, unlike in the other builders. Writing this row over one with the same id
    // therefore also resets that row's local_state.
    c["local_state"] = "";
    return {k.id, referenceOf(k.local_client_id), std::move(c)};
}

// Counts down from -epochMillis until the table has no such id: with 1700000000000 the first try
// is -1700000000000, and if that is taken the next is -1700000000001. For a positive time the
// result is below zero, apart from the ids of 1 and up that the import writes. The id is not
// reserved, so the row has to be inserted before another id is asked for with the same time.
std::int64_t unusedPendingRowId(SqliteDatabase& db, LegacyCacheTable table, std::int64_t epochMillis) {
    // A table name cannot be a bound parameter, so it is joined into the text; it comes from the
    // closed enum.
    const std::string sql = "SELECT 1 FROM " + std::string(legacyCacheTableName(table)) + " WHERE id = ? LIMIT 1";
    std::int64_t id = -epochMillis;
    while (db.queryOne(sql, {id})) --id;
    return id;
}

// Builds names, marks and values in one pass, so each value lines up with its column whatever the
// key order. Columns id and name give "(id, name, cached_at) VALUES (?, ?, ?)".
void insertLegacyCacheRow(SqliteDatabase& db, LegacyCacheTable table, const LegacyCacheRow& row,
                          const std::string& cachedAt) {
    std::string names;
    std::string marks;
    SqlParams values;
    for (const auto& item : row.columns.items()) {
        // Keys enter the SQL unquoted, so they must be fixed column names such as the builders
        // use, never text from a record.
        names += item.key() + ", ";
        marks += "?, ";
        values.push_back(item.value());
    }
    // Has to come last, since cached_at and its mark close both lists in the statement.
    values.push_back(cachedAt);
    // OR REPLACE deletes the conflicting row before inserting, so a column left out of the row
    // falls back to its default instead of keeping the old value.
    db.execute("INSERT OR REPLACE INTO " + std::string(legacyCacheTableName(table)) + " (" + names +
                   "cached_at) VALUES (" + marks + "?)",
               values);
}

}  // namespace nurv
