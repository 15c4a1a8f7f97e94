/*
 * Flattens cached records into positional JSON rows, gathers them with the period, point and
 * counters into one request, and turns that request into a keyed map and back. A cell is known
 * only by its position, so the row builders here and whatever reads the rows must agree on order.
 * Lists are moved through the map conversions, not copied, so a request or map handed over with
 * std::move is used up. Reading a map back is forgiving about missing lists and odd elements, but
 * not about the two dates.
 */
#include "analytics/reports/report_snapshot_request.h"

#include "analytics/projection/worker_payload_map.h"
#include "analytics/reports/report_request_keys.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// An absent value becomes a null cell and is not left out; otherwise the cells after it would
// shift one position to the left.
Json optionalTextCell(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

Json optionalIntCell(const std::optional<std::int64_t>& number) { return number ? Json(*number) : Json(); }

// Moves the list out of the map, so a key can be read this way only once. A missing key ends up as
// an empty list, because readListOfLists turns anything that is not an array into one.
Json rowsOf(Json& map, const char* key) {
    const auto it = map.find(key);
    return readListOfLists(it == map.end() ? Json() : std::move(*it));
}

// Returns a copy and leaves the map intact, which suits the small values; the large lists go
// through rowsOf. A missing key and an explicit null look the same to the caller.
Json requestValue(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? Json() : *it;
}

// A date has no fallback: text that does not parse throws FormatError with the key and the text,
// and no request is produced.
Instant requestDate(const Json& map, const char* key) {
    const std::string text = jsonTextForm(requestValue(map, key));
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    if (!parsed) throw FormatError(std::string("Invalid report request ") + key + ": \"" + text + "\"");
    return *parsed;
}

}  // namespace

// Keeps only the elements that are themselves arrays, in their order: [[1], null, [2]] becomes
// [[1], [2]]. The result can therefore be shorter than the input, and row numbers need not match
// it. A value that is not an array gives an empty array.
Json readListOfLists(Json value) {
    if (!value.is_array()) return Json::array();
    // The check runs before anything is moved, so a well-formed list, including an empty one, is
    // returned whole without being rebuilt.
    const bool allLists =
        std::all_of(value.begin(), value.end(), [](const Json& element) { return element.is_array(); });
    if (allLists) return value;
    Json lists = Json::array();
    for (Json& element : value) {
        if (element.is_array()) lists.push_back(std::move(element));
    }
    return lists;
}

Json inventoryReportRow(const InventoryItemRecord& item) {
    // A category name of nothing but spaces trims to empty and counts as missing, so the trimmed
    // category takes its place in the cell.
    const std::string name = trimText(item.category_name);
    return Json::array({item.status, name.empty() ? trimText(item.category) : name, item.id});
}

Json clientReportRow(const ClientRecord& client) {
    return Json::array({client.id, optionalTextCell(client.registration_point_id),
                        optionalTextCell(client.registration_point_name), optionalTextCell(client.created_at),
                        client.has_card});
}

Json rentalReportRow(const RentalRecord& rental) {
    // 25 cells, positions 0 to 24: price is at 6, deposit_amount at 16 and refunded_amount at 24.
    // A new cell belongs at the end, since inserting one in the middle renumbers those after it.
    return Json::array({rental.id,
                        optionalIntCell(rental.client_id),
                        rental.client_name,
                        rental.client_phone,
                        rental.tariff_type,
                        rental.has_card,
                        moneyJsonReal(rental.price),
                        rental.payment_type,
                        rental.payment_status,
                        rental.status,
                        optionalTextCell(rental.start_time),
                        optionalTextCell(rental.end_time),
                        optionalTextCell(rental.closed_at),
                        optionalTextCell(rental.created_at),
                        optionalTextCell(rental.group_id),
                        rental.deposit_status,
                        moneyJsonReal(rental.deposit_amount),
                        rental.deposit_method,
                        optionalTextCell(rental.deposit_received_at),
                        optionalTextCell(rental.deposit_resolved_at),
                        rental.local_state,
                        optionalIntCell(rental.inventory_id),
                        rental.inventory_category,
                        optionalTextCell(rental.booking_id),
                        moneyJsonReal(rental.refunded_amount)});
}

Json repairReportRow(const RepairRecord& repair) {
    // 16 cells. The total price, labor and parts amounts at 1 to 3 travel with
    // amount_split_explicit at 4, so a reader can still tell whether the split was explicit.
    return Json::array({repair.id, moneyJsonReal(repair.price), moneyJsonReal(repair.labor_amount),
                        moneyJsonReal(repair.parts_amount), repair.amount_split_explicit, repair.payment_type,
                        repair.payment_status, repair.status, optionalTextCell(repair.created_at),
                        optionalTextCell(repair.closed_at), optionalTextCell(repair.updated_at),
                        optionalIntCell(repair.employee_id), repair.admin_name, repair.parts_ids,
                        optionalTextCell(repair.local_repair_id), repair.local_state});
}

Json partReportRow(const PartStockRecord& part) {
    return Json::array({part.id, part.quantity, moneyJsonReal(part.selling_price)});
}

Json employeeReportRow(const EmployeeRecord& employee) {
    // Only the salary goes through the money conversion; the two percentages are passed as they
    // are.
    return Json::array({employee.id, employee.name, moneyJsonReal(employee.salary_per_shift), employee.repair_percent,
                        employee.parts_percent});
}

Json incomeReportRow(const CashIncomeRecord& income) {
    // 13 cells. Positions 0 to 3 match the expense row, but 4 to 7 do not: here they hold payment
    // type, point name, employee and comment.
    return Json::array({income.id, income.date, income.category, moneyJsonReal(income.amount), income.payment_type,
                        income.point_name, optionalIntCell(income.employee_id), income.comment, income.actor_name,
                        optionalTextCell(income.local_income_id), optionalTextCell(income.entity_type),
                        optionalTextCell(income.entity_id), income.local_state});
}

// Serves both expense lists of the request, so a change of layout affects both. 17 cells: comment
// comes at 4, ahead of payment type, point name and employee, and local_state is at 16 where an
// income row has it at 12. One reader cannot decode both kinds.
Json expenseReportRow(const CashOperationRecord& expense) {
    return Json::array({expense.id, expense.date, expense.category, moneyJsonReal(expense.amount), expense.comment,
                        expense.payment_type, expense.point_name, optionalIntCell(expense.employee_id),
                        expense.actor_name, optionalTextCell(expense.local_expense_id),
                        optionalTextCell(expense.entity_type), optionalTextCell(expense.entity_id),
                        optionalTextCell(expense.shift_id), optionalTextCell(expense.shift_date),
                        optionalIntCell(expense.shift_employee_id), expense.shift_employee_name, expense.local_state});
}

Json shiftReportRow(const EmployeeShiftRecord& shift) {
    // 14 cells; the three cash amounts sit together at 10 to 12, followed by the closed flag at
    // 13.
    return Json::array({shift.id, optionalIntCell(shift.employee_id), shift.employee_name, shift.point_name, shift.date,
                        shift.status, moneyJsonReal(shift.salary_per_shift), optionalTextCell(shift.started_at),
                        optionalTextCell(shift.completed_at), shift.schedule_source, moneyJsonReal(shift.cash_start),
                        moneyJsonReal(shift.cash_end), moneyJsonReal(shift.cash_expected), shift.is_cash_closed});
}

namespace {

// Record is deduced from both the list and the row function, so pairing a list with another
// record's row function does not compile. Rows keep the order of the records, and an empty list
// gives an empty array, not null.
template <typename Record>
Json reportRowsOf(const std::vector<Record>& records, Json (*row)(const Record&)) {
    Json rows = Json::array();
    for (const Record& record : records) rows.push_back(row(record));
    return rows;
}

}  // namespace

// Takes the source lists whole: no row is filtered by period or point here, and the two days are
// stored as given without checking their order. The lists are only read, so the caller keeps its
// records.
ReportSnapshotRequest buildReportSnapshotRequest(std::string workerKey, const Instant& firstDay, const Instant& lastDay,
                                                 const std::optional<RentalPoint>& point,
                                                 const ReportSourceLists& lists, Money cashClosingBalance,
                                                 std::int64_t pendingOperations, std::int64_t pendingPhotos,
                                                 std::string lastCacheAt) {
    ReportSnapshotRequest request;
    request.worker_key = std::move(workerKey);
    request.has_point = point.has_value();
    // Without a point these fields keep their initial values, so has_point, not the id or name,
    // tells whether a point was chosen. An absent external id becomes empty text and can no longer
    // be told from an empty one.
    if (point) {
        request.point_id = point->id;
        request.point_name = point->name;
        request.point_external_id = point->external_id.value_or("");
    }
    request.date_from = firstDay;
    request.date_to = lastDay;
    request.inventory = reportRowsOf(lists.inventory, inventoryReportRow);
    request.clients = reportRowsOf(lists.clients, clientReportRow);
    request.rentals = reportRowsOf(lists.rentals, rentalReportRow);
    request.repairs = reportRowsOf(lists.repairs, repairReportRow);
    request.parts = reportRowsOf(lists.parts, partReportRow);
    request.employees = reportRowsOf(lists.employees, employeeReportRow);
    request.cash_incomes = reportRowsOf(lists.cashIncomes, incomeReportRow);
    // Both expense lists have the same record type, so the compiler would not notice if these two
    // were swapped.
    request.point_cash_expenses = reportRowsOf(lists.pointCashExpenses, expenseReportRow);
    request.all_cash_expenses = reportRowsOf(lists.allCashExpenses, expenseReportRow);
    request.shifts = reportRowsOf(lists.shifts, shiftReportRow);
    request.cash_closing_balance = cashClosingBalance;
    request.pending_operations = pendingOperations;
    request.failed_operations = 0;
    request.pending_photos = pendingPhotos;
    request.last_cache_at = std::move(lastCacheAt);
    request.debug_delay_ms = 0;
    return request;
}

// Takes the request by value and moves its rows and most of its texts into the map; pass it with
// std::move to avoid copying the lists. The keys must stay the same as those in
// reportSnapshotRequestFromMap, where a misspelt list key would quietly read as an empty list.
Json reportSnapshotRequestToMap(ReportSnapshotRequest request) {
    // Matches the 23 keys set below; keep the number in step when adding one.
    Json map = objectWithRoomFor(23);
    map["worker_key"] = std::move(request.worker_key);
    map["has_point"] = request.has_point;
    map["point_id"] = request.point_id;
    map["point_name"] = std::move(request.point_name);
    map["point_external_id"] = std::move(request.point_external_id);
    // Dates cross as text and must remain readable by Instant::parseIso8601, which requestDate
    // uses on the way back.
    map["date_from"] = reportLocalIsoText(request.date_from);
    map["date_to"] = reportLocalIsoText(request.date_to);
    map["inventory"] = std::move(request.inventory);
    map["clients"] = std::move(request.clients);
    map["rentals"] = std::move(request.rentals);
    map["repairs"] = std::move(request.repairs);
    map["parts"] = std::move(request.parts);
    map["employees"] = std::move(request.employees);
    map["cash_incomes"] = std::move(request.cash_incomes);
    map["point_cash_expenses"] = std::move(request.point_cash_expenses);
    map["all_cash_expenses"] = std::move(request.all_cash_expenses);
    map["shifts"] = std::move(request.shifts);
    map["cash_closing_balance"] = moneyJsonReal(request.cash_closing_balance);
    map["pending_operations"] = request.pending_operations;
    map["failed_operations"] = request.failed_operations;
    map["pending_photos"] = request.pending_photos;
    map["last_cache_at"] = std::move(request.last_cache_at);
    map["debug_delay_ms"] = request.debug_delay_ms;
    return map;
}

// Reverses reportSnapshotRequestToMap. The map is taken by value because rowsOf empties its lists
// while reading.
ReportSnapshotRequest reportSnapshotRequestFromMap(Json map) {
    ReportSnapshotRequest request;
    const Json key = requestValue(map, "worker_key");
    // The default key applies only when the value is missing or null; an empty text is kept as it
    // is.
    request.worker_key = key.is_null() ? std::string("report-snapshot") : jsonTextForm(key);
    const Json hasPoint = requestValue(map, "has_point");
    // Only a real boolean true counts: 1 or the text "true" reads as no point. The type is checked
    // first, so get is not called on another type.
    request.has_point = hasPoint.is_boolean() && hasPoint.get<bool>();
    request.point_id = toIntLenient(requestValue(map, "point_id"));
    request.point_name = jsonTextForm(requestValue(map, "point_name"));
    request.point_external_id = jsonTextForm(requestValue(map, "point_external_id"));
    request.date_from = requestDate(map, "date_from");
    request.date_to = requestDate(map, "date_to");
    request.inventory = rowsOf(map, "inventory");
    request.clients = rowsOf(map, "clients");
    request.rentals = rowsOf(map, "rentals");
    request.repairs = rowsOf(map, "repairs");
    request.parts = rowsOf(map, "parts");
    request.employees = rowsOf(map, "employees");
    request.cash_incomes = rowsOf(map, "cash_incomes");
    request.point_cash_expenses = rowsOf(map, "point_cash_expenses");
    request.all_cash_expenses = rowsOf(map, "all_cash_expenses");
    request.shifts = rowsOf(map, "shifts");
    request.cash_closing_balance = lenientMoneyOf(requestValue(map, "cash_closing_balance"));
    request.pending_operations = toIntLenient(requestValue(map, "pending_operations"));
    request.failed_operations = toIntLenient(requestValue(map, "failed_operations"));
    request.pending_photos = toIntLenient(requestValue(map, "pending_photos"));
    request.last_cache_at = jsonTextForm(requestValue(map, "last_cache_at"));
    request.debug_delay_ms = toIntLenient(requestValue(map, "debug_delay_ms"));
    return request;
}

}  // namespace nurv
