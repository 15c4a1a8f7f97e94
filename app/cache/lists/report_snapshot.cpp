/*
 * Turns a report snapshot into a JSON map and back, and words its period for display. One field
 * list drives both directions: each key goes with its field to a visitor, and the field's type
 * picks the writeValue or readValue overload that converts it. Writing visits a const snapshot,
 * reading visits a fresh one whose fields are filled in place. Each writer and its reader must
 * agree on the form of a value, above all on the positions inside the nested lists.
 */
#include "cache/lists/report_snapshot.h"

#include "cache/records/values/row_value_rules.h"
#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/flexible_date.h"

#include <utility>

namespace nurv {

namespace {

// Hands every field with its key to `visit`, in the order of the map form.
template <typename Snapshot, typename Visit>
void visitReportFields(Snapshot& snapshot, Visit&& visit) {
    // Writing and reading both go through this list, so a key can't differ between them. A field
    // left out here is not written, and after a read it still holds its default. A field of a new
    // type needs both a writeValue and a readValue overload.
    visit("point_name", snapshot.point_name);
    visit("period_title", snapshot.period_title);
    visit("operator_name", snapshot.operator_name);
    visit("date_from", snapshot.date_from);
    visit("date_to", snapshot.date_to);
    visit("clients_total", snapshot.clients_total);
    visit("clients_added", snapshot.clients_added);
    visit("club_cards", snapshot.club_cards);
    visit("inventory_total", snapshot.inventory_total);
    visit("inventory_free", snapshot.inventory_free);
    visit("inventory_busy", snapshot.inventory_busy);
    visit("inventory_repair", snapshot.inventory_repair);
    visit("active_rentals", snapshot.active_rentals);
    visit("late_rentals", snapshot.late_rentals);
    visit("rental_count", snapshot.rental_count);
    visit("loyalty_rental_count", snapshot.loyalty_rental_count);
    visit("repeat_rental_client_count", snapshot.repeat_rental_client_count);
    visit("rental_revenue", snapshot.rental_revenue);
    visit("deposit_received", snapshot.deposit_received);
    visit("deposit_returned", snapshot.deposit_returned);
    visit("deposit_forfeited", snapshot.deposit_forfeited);
    visit("deposit_held", snapshot.deposit_held);
    visit("night_rental_bikes", snapshot.night_rental_bikes);
    visit("daily_rental_bikes", snapshot.daily_rental_bikes);
    visit("open_repairs", snapshot.open_repairs);
    visit("repair_count", snapshot.repair_count);
    visit("paid_repair_count", snapshot.paid_repair_count);
    visit("overdue_repair_count", snapshot.overdue_repair_count);
    visit("average_repair_hours", snapshot.average_repair_hours);
    visit("repair_paid", snapshot.repair_paid);
    visit("repair_unpaid", snapshot.repair_unpaid);
    visit("repair_service_paid", snapshot.repair_service_paid);
    visit("repair_parts_paid", snapshot.repair_parts_paid);
    visit("part_sales", snapshot.part_sales);
    visit("shop_bike_sales", snapshot.shop_bike_sales);
    visit("parts_total", snapshot.parts_total);
    visit("parts_low", snapshot.parts_low);
    visit("parts_retail_value", snapshot.parts_retail_value);
    visit("income_total", snapshot.income_total);
    visit("expense_total", snapshot.expense_total);
    visit("cash_income_total", snapshot.cash_income_total);
    visit("cash_expense_total", snapshot.cash_expense_total);
    visit("cash_movement_outside_revenue", snapshot.cash_movement_outside_revenue);
    visit("cash_closing_balance", snapshot.cash_closing_balance);
    visit("encashment_total", snapshot.encashment_total);
    visit("payroll_advance_total", snapshot.payroll_advance_total);
    visit("payroll_advance_lines", snapshot.payroll_advance_lines);
    visit("card_income_total", snapshot.card_income_total);
    visit("transfer_income_total", snapshot.transfer_income_total);
    visit("bonus_income_total", snapshot.bonus_income_total);
    visit("active_shifts", snapshot.active_shifts);
    visit("shift_cash_start", snapshot.shift_cash_start);
    visit("shift_cash_expected", snapshot.shift_cash_expected);
    visit("shift_cash_end", snapshot.shift_cash_end);
    visit("shift_salary_accrued", snapshot.shift_salary_accrued);
    visit("pending_operations", snapshot.pending_operations);
    visit("failed_operations", snapshot.failed_operations);
    visit("pending_photos", snapshot.pending_photos);
    // This one is a text, not an Instant, so it passes through as it stands, without date parsing.
    visit("last_cache_at", snapshot.last_cache_at);
    visit("category_loads", snapshot.category_loads);
}

// The lookups below return references, so an absent value needs an object that outlives the call;
// this one stands in for it.
const Json kNull;

// Gives the same null for an absent key as for a key that holds null, so the readers handle both
// cases in one way. The reference points into the map or to kNull and copies nothing.
const Json& reportSnapshotMember(const Json& map, const char* key) {
    const Json* value = findMember(map, key);
    return value ? *value : kNull;
}

// An index past the end reads as null, so a list entry shorter than expected still yields a row.
const Json& element(const Json& list, std::size_t index) { return index < list.size() ? list[index] : kNull; }

// Null becomes the empty text before jsonTextForm is asked. The date reader relies on this to tell
// a missing date.
std::string textOf(const Json& value) { return value.is_null() ? std::string() : jsonTextForm(value); }

// The overload is chosen by the field's declared type: a count stays an integer in the map, while
// a Money field goes through moneyJsonReal.
Json writeValue(const std::string& text) { return text; }
Json writeValue(std::int64_t number) { return number; }
Json writeValue(double number) { return number; }
Json writeValue(Money amount) { return moneyJsonReal(amount); }
// A missing date is written as null rather than left out, so the key is present in every map; the
// reader turns that null back into no date.
Json writeValue(const std::optional<Instant>& date) { return date ? Json(date->toIso8601()) : Json(); }
// Each line becomes a list of two, name at 0 and amount at 1, the positions from which the reader
// takes them.
Json writeValue(const std::vector<ReportPayrollAdvanceLine>& lines) {
    Json list = Json::array();
    for (const ReportPayrollAdvanceLine& line : lines)
        list.push_back(Json::array({line.name, moneyJsonReal(line.amount)}));
    return list;
}
// Six values by position, without keys. A new value belongs at the end, here and in the reader, or
// maps written earlier would be read into the wrong fields.
Json writeValue(const std::vector<CategoryShareRow>& loads) {
    Json list = Json::array();
    for (const CategoryShareRow& load : loads) {
        list.push_back(Json::array(
            {load.category, load.item_count, load.load_percent, load.idle_percent, load.busy_hours, load.idle_hours}));
    }
    return list;
}

void readValue(const Json& value, std::string& text) { text = textOf(value); }
void readValue(const Json& value, std::int64_t& number) { number = toIntLenient(value, 0); }
void readValue(const Json& value, double& number) { number = toDoubleLenient(value); }
void readValue(const Json& value, Money& amount) { amount = lenientMoneyOf(value); }
// Empty text is settled here as no date, so parseIso8601 is called only with text to parse.
void readValue(const Json& value, std::optional<Instant>& date) {
    const std::string text = textOf(value);
    date = text.empty() ? std::nullopt : Instant::parseIso8601(text);
}
void readValue(const Json& value, std::vector<ReportPayrollAdvanceLine>& lines) {
    lines.clear();
    // The list was cleared first, so null or any other value that is no list leaves it empty
    // instead of failing the whole read.
    if (!value.is_array()) return;
    for (const Json& entry : value) {
        if (!entry.is_array()) continue;
        // A short entry is kept: ["A"] gives the name "A" with an amount read from null, which
        // counts as 0.
        lines.push_back({textOf(element(entry, 0)), lenientMoneyOf(element(entry, 1))});
    }
}
void readValue(const Json& value, std::vector<CategoryShareRow>& loads) {
    loads.clear();
    if (!value.is_array()) return;
    for (const Json& entry : value) {
        if (!entry.is_array()) continue;
        // The braces fill CategoryShareRow in the order of its declaration, so the indices 0 to 5
        // must follow both that order and the order in writeValue.
        loads.push_back({textOf(element(entry, 0)), toIntLenient(element(entry, 1), 0),
                         toDoubleLenient(element(entry, 2)), toDoubleLenient(element(entry, 3)),
                         toDoubleLenient(element(entry, 4)), toDoubleLenient(element(entry, 5))});
    }
}

}  // namespace

Json reportSnapshotToMap(const ReportSnapshot& snapshot) {
    Json map = Json::object();
    // The const snapshot makes every field arrive as const, and the overload for its type writes
    // it under its key.
    visitReportFields(snapshot, [&](const char* key, const auto& field) { map[key] = writeValue(field); });
    return map;
}

ReportSnapshot reportSnapshotFromMap(const Json& map) {
    // This is the one check that refuses the whole input; past it, a wrong value affects only its
    // own field or entry.
    if (!map.is_object()) throw FormatError("Expected primitive map.");
    ReportSnapshot snapshot;
    // Walks the known keys rather than the map, so unknown keys are ignored.
    visitReportFields(snapshot,
                      [&](const char* key, auto& field) { readValue(reportSnapshotMember(map, key), field); });
    return snapshot;
}

std::string reportPeriodText(const ReportSnapshot& snapshot) {
    if (!snapshot.date_from || !snapshot.date_to) return snapshot.period_title;
    const std::string from = formatDateDayMonthYear(snapshot.date_from->toLocal());
    const std::string to = formatDateDayMonthYear(snapshot.date_to->toLocal());
    // The day texts are compared, not the instants: 00:00 and 23:59 of one local day differ as
    // instants but give one date.
    return from == to ? from : from + "–" + to;
}

}  // namespace nurv
