/*
 * Turns the rows of a report request, JSON arrays of cells read by position, into one
 * ReportSnapshot of counts and money. Lenient cell readers feed the row decoders, and
 * aggregateReportSnapshot filters the decoded records by period and point and derives the figures
 * from those lists. The order matters: correction rows are handled before cash rows are filtered,
 * and the keys of priced rentals and repairs must be known before cash rows are sorted, or money
 * already held in a price would count again. A checkpoint awaited between the steps lets a caller
 * stop the work, and runReportSnapshotAggregation ties it to a cancellation token.
 */
#include "analytics/reports/report_snapshot_aggregation.h"

#include "analytics/reports/report_money_figures.h"
#include "analytics/reports/report_request_keys.h"
#include "analytics/reports/report_staff_pay.h"
#include "analytics/workers/persistent_worker_runtime.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/inventory_availability.h"
#include "cache/records/record_predicates.h"
#include "cache/records/repair_order_open.h"
#include "core/async/async_time.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace nurv {

namespace {

const Json kAbsentCell;

// A row that is no array or is too short reads as null cells, so the readers need no bounds checks
// of their own. The reference stays valid in that case because kAbsentCell lives as long as the
// program.
const Json& cellAt(const Json& row, std::size_t position) {
    return row.is_array() && position < row.size() ? row[position] : kAbsentCell;
}

std::optional<Instant> aggregationMoment(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return toLocalOrNull(Instant::parseIso8601(trimText(*text)));
}

// Cuts off the seconds: a length of 90 seconds is 1 minute.
std::int64_t wholeMinutes(Duration length) { return std::chrono::duration_cast<std::chrono::minutes>(length).count(); }

InventoryItemRecord decodeInventoryRow(const Json& row, std::size_t index, const std::string& pointName) {
    InventoryItemRecord item;
    item.status = textCellAt(row, 0);
    item.category = textCellAt(row, 1);
    item.category_name = item.category;
    item.id = intCellAt(row, 2);
    // Rows without an id would all share one number and overwrite each other in the id map of
    // computeCategoryLoads, so the position stands in: the row at index 0 becomes 1.
    if (item.id < 1) item.id = static_cast<std::int64_t>(index) + 1;
    item.point_name = pointName;
    return item;
}

ClientRecord decodeClientRow(const Json& row) {
    ClientRecord client;
    client.id = intCellAt(row, 0);
    client.registration_point_id = optionalTextAt(row, 1);
    client.registration_point_name = optionalTextAt(row, 2);
    client.created_at = optionalTextAt(row, 3);
    client.has_card = boolCellAt(row, 4);
    return client;
}

// The positions are a contract with whoever fills request.rentals. A cell inserted in the middle
// shifts the ones after it without an error, since the readers turn misfits into defaults. The
// point name is not in the row and comes from the request.
RentalRecord decodeRentalRow(const Json& row, const std::string& pointName) {
    RentalRecord rental;
    rental.id = intCellAt(row, 0);
    rental.client_id = optionalIntAt(row, 1);
    rental.client_name = textCellAt(row, 2);
    rental.client_phone = textCellAt(row, 3);
    rental.tariff_type = textCellAt(row, 4);
    rental.has_card = boolCellAt(row, 5);
    rental.price = Money::fromRoubles(doubleCellAt(row, 6));
    rental.payment_type = textCellAt(row, 7);
    rental.payment_status = textCellAt(row, 8);
    rental.status = textCellAt(row, 9);
    // Times stay optional, with empty text read as absent, because later steps choose by presence:
    // computeCategoryLoads takes created_at only when start_time is absent, and an empty text kept
    // here would block that.
    rental.start_time = optionalTextAt(row, 10);
    rental.end_time = optionalTextAt(row, 11);
    rental.closed_at = optionalTextAt(row, 12);
    rental.created_at = optionalTextAt(row, 13);
    rental.group_id = optionalTextAt(row, 14);
    rental.deposit_status = textCellAt(row, 15);
    rental.deposit_amount = Money::fromRoubles(doubleCellAt(row, 16));
    rental.deposit_method = textCellAt(row, 17);
    rental.deposit_received_at = optionalTextAt(row, 18);
    rental.deposit_resolved_at = optionalTextAt(row, 19);
    rental.local_state = textCellAt(row, 20);
    rental.inventory_id = optionalIntAt(row, 21);
    rental.inventory_category = textCellAt(row, 22);
    rental.booking_id = optionalTextAt(row, 23);
    rental.refunded_amount = Money::fromRoubles(doubleCellAt(row, 24));
    rental.point_name = pointName;
    return rental;
}

RepairRecord decodeRepairRow(const Json& row) {
    RepairRecord repair;
    repair.id = intCellAt(row, 0);
    repair.price = Money::fromRoubles(doubleCellAt(row, 1));
    repair.labor_amount = Money::fromRoubles(doubleCellAt(row, 2));
    repair.parts_amount = Money::fromRoubles(doubleCellAt(row, 3));
    repair.amount_split_explicit = boolCellAt(row, 4);
    repair.payment_type = textCellAt(row, 5);
    repair.payment_status = textCellAt(row, 6);
    repair.status = textCellAt(row, 7);
    repair.created_at = optionalTextAt(row, 8);
    repair.closed_at = optionalTextAt(row, 9);
    repair.updated_at = optionalTextAt(row, 10);
    repair.employee_id = optionalIntAt(row, 11);
    repair.admin_name = textCellAt(row, 12);
    repair.parts_ids = textCellAt(row, 13);
    repair.local_repair_id = optionalTextAt(row, 14);
    repair.local_state = textCellAt(row, 15);
    repair.revision = 1;
    return repair;
}

PartStockRecord decodePartRow(const Json& row, const std::string& pointName) {
    PartStockRecord part;
    part.id = intCellAt(row, 0);
    part.quantity = intCellAt(row, 1);
    part.selling_price = Money::fromRoubles(doubleCellAt(row, 2));
    part.point_name = pointName;
    return part;
}

EmployeeRecord decodeEmployeeRow(const Json& row, const std::string& pointName) {
    EmployeeRecord employee;
    employee.id = intCellAt(row, 0);
    employee.name = textCellAt(row, 1);
    employee.salary_per_shift = Money::fromRoubles(doubleCellAt(row, 2));
    employee.repair_percent = doubleCellAt(row, 3);
    employee.parts_percent = doubleCellAt(row, 4);
    employee.point_name = pointName;
    return employee;
}

CashIncomeRecord decodeIncomeRow(const Json& row) {
    CashIncomeRecord income;
    income.id = intCellAt(row, 0);
    income.date = textCellAt(row, 1);
    income.category = textCellAt(row, 2);
    income.amount = Money::fromRoubles(doubleCellAt(row, 3));
    income.payment_type = textCellAt(row, 4);
    income.point_name = textCellAt(row, 5);
    income.employee_id = optionalIntAt(row, 6);
    income.comment = textCellAt(row, 7);
    income.actor_name = textCellAt(row, 8);
    income.local_income_id = optionalTextAt(row, 9);
    income.entity_type = optionalTextAt(row, 10);
    income.entity_id = optionalTextAt(row, 11);
    income.local_state = textCellAt(row, 12);
    return income;
}

EmployeeShiftRecord decodeShiftRow(const Json& row) {
    EmployeeShiftRecord shift;
    shift.id = intCellAt(row, 0);
    shift.employee_id = optionalIntAt(row, 1);
    shift.employee_name = textCellAt(row, 2);
    shift.point_name = textCellAt(row, 3);
    shift.date = textCellAt(row, 4);
    shift.status = textCellAt(row, 5);
    shift.salary_per_shift = Money::fromRoubles(doubleCellAt(row, 6));
    shift.started_at = optionalTextAt(row, 7);
    shift.completed_at = optionalTextAt(row, 8);
    shift.schedule_source = textCellAt(row, 9);
    shift.cash_start = Money::fromRoubles(doubleCellAt(row, 10));
    shift.cash_end = Money::fromRoubles(doubleCellAt(row, 11));
    shift.cash_expected = Money::fromRoubles(doubleCellAt(row, 12));
    shift.is_cash_closed = boolCellAt(row, 13);
    return shift;
}

// Gives one record per row in the rows' order, and an empty list when the value is no array. A
// malformed row is not dropped but decoded to defaults, so list sizes match the request.
template <typename Record, typename Decode>
std::vector<Record> decodeReportRows(const Json& rows, Decode decode) {
    std::vector<Record> records;
    if (!rows.is_array()) return records;
    records.reserve(rows.size());
    for (const Json& row : rows) records.push_back(decode(row));
    return records;
}

// Copies the matching records in their order and leaves the source untouched, so one list can be
// filtered several ways. The predicate is taken by value; a caller that wants its own object used
// has to pass a std::ref.
template <typename Record, typename Keep>
std::vector<Record> keepRecords(const std::vector<Record>& records, Keep keep) {
    std::vector<Record> kept;
    for (const Record& record : records) {
        if (keep(record)) kept.push_back(record);
    }
    return kept;
}

// Rentals, not their bikes: the records of one rental share its group key.
template <typename Test>
std::int64_t countRentals(const std::vector<RentalRecord>& records, Test test) {
    // The set folds the records of one rental into one entry: three bikes under one group key
    // count as 1. One matching record is enough for the whole rental to count.
    std::set<std::string> groups;
    for (const RentalRecord& record : records) {
        if (test(record)) groups.insert(reportRentalGroupKey(record));
    }
    return static_cast<std::int64_t>(groups.size());
}

template <typename Record, typename Test>
std::int64_t countRecords(const std::vector<Record>& records, Test test) {
    return static_cast<std::int64_t>(std::count_if(records.begin(), records.end(), test));
}

// The records' amounts added in kopecks.
template <typename Record, typename Amount>
Money sumRecords(const std::vector<Record>& records, Amount amount) {
    Money sum;
    for (const Record& record : records) sum += amount(record);
    return sum;
}

}  // namespace

std::int64_t intCellAt(const Json& row, std::size_t position) { return toIntLenient(cellAt(row, position), 0); }

double doubleCellAt(const Json& row, std::size_t position) {
    const Json& cell = cellAt(row, position);
    if (cell.is_null()) return 0;
    return toDoubleLenient(cell);
}

std::string textCellAt(const Json& row, std::size_t position) { return jsonTextForm(cellAt(row, position)); }

// The type of the cell decides: the number 2 is true because it is not zero, while the text "2" is
// false, as only "1", "true" and "yes" count, in either case and with spaces around them.
bool boolCellAt(const Json& row, std::size_t position) {
    const Json& cell = cellAt(row, position);
    if (cell.is_boolean()) return cell.get<bool>();
    if (cell.is_number()) return cell.get<double>() != 0;
    if (cell.is_null()) return false;
    const std::string text = toLowerText(trimText(jsonTextForm(cell)));
    return text == "1" || text == "true" || text == "yes";
}

// Only an empty text becomes absent. A text of spaces stays present, which is why the code that
// reads entity ids and moments trims them first.
std::optional<std::string> optionalTextAt(const Json& row, std::size_t position) {
    std::string text = textCellAt(row, position);
    if (text.empty()) return std::nullopt;
    return text;
}

// Keeps a missing id apart from 0. If it were 0, reportRentalClientKey would put the rentals
// without a client id under one client "id:0" instead of going on to the phone or the name.
std::optional<std::int64_t> optionalIntAt(const Json& row, std::size_t position) {
    const Json& cell = cellAt(row, position);
    if (cell.is_null() || jsonTextForm(cell).empty()) return std::nullopt;
    return intCellAt(row, position);
}

// Decodes both the point's expenses and all expenses, so the two lists of the request must keep
// the same cell order.
CashOperationRecord decodeCashOperationRow(const Json& row) {
    CashOperationRecord expense;
    expense.id = intCellAt(row, 0);
    expense.date = textCellAt(row, 1);
    expense.category = textCellAt(row, 2);
    expense.amount = Money::fromRoubles(doubleCellAt(row, 3));
    expense.comment = textCellAt(row, 4);
    expense.payment_type = textCellAt(row, 5);
    expense.point_name = textCellAt(row, 6);
    expense.employee_id = optionalIntAt(row, 7);
    expense.actor_name = textCellAt(row, 8);
    expense.local_expense_id = optionalTextAt(row, 9);
    expense.entity_type = optionalTextAt(row, 10);
    expense.entity_id = optionalTextAt(row, 11);
    expense.shift_id = optionalTextAt(row, 12);
    expense.shift_date = optionalTextAt(row, 13);
    expense.shift_employee_id = optionalIntAt(row, 14);
    expense.shift_employee_name = textCellAt(row, 15);
    expense.local_state = textCellAt(row, 16);
    return expense;
}

std::optional<Instant> toLocalOrNull(const std::optional<Instant>& moment) {
    if (!moment) return std::nullopt;
    return moment->toLocal();
}

// Compares the hours a category was rented with the hours it could have been, its units times the
// length of the period. Two units over one day have 48 hours; one rental of 12 hours makes the
// load 25, the free share 75 and leaves 36 free hours. Without both days the result is empty.
std::vector<CategoryShareRow> computeCategoryLoads(const std::optional<Instant>& firstDay,
                                                   const std::optional<Instant>& lastDay,
                                                   const std::vector<InventoryItemRecord>& inventory,
                                                   const std::vector<RentalRecord>& rentals, const Instant& now) {
    if (!firstDay || !lastDay) return {};
    const ReportPeriod period = resolveReportPeriod(firstDay, lastDay);
    const Instant periodStart = period.start;
    const Instant periodEnd = period.endExclusive;
    const std::int64_t periodMinutes = wholeMinutes(periodEnd - periodStart);
    if (periodMinutes <= 0) return {};

    struct Group {
        std::string name;
        std::int64_t count = 0;
        std::int64_t busyMinutes = 0;
    };
    std::vector<Group> groups;
    // Holds positions in groups, not pointers, because the vector moves its elements when it
    // grows. The groups themselves keep the order in which the inventory first names them.
    std::map<std::string, std::size_t> groupIndex;
    std::map<std::int64_t, std::string> categoryOfItem;
    for (const InventoryItemRecord& item : inventory) {
        std::string name = trimText(item.category_name);
        if (name.empty()) name = trimText(item.category);
        if (name.empty()) name = "Без категории";
        auto [it, added] = groupIndex.emplace(name, groups.size());
        // emplace stores the size of groups as the new position only for a new name, so the group
        // must be appended right here: the first name gets 0, the second 1, and a repeated name
        // finds its old position.
        if (added) groups.push_back({name, 0, 0});
        ++groups[it->second].count;
        categoryOfItem[item.id] = name;
    }
    for (const RentalRecord& rental : rentals) {
        std::string category;
        // The unit's category in the inventory goes before the one written in the rental. The
        // rental's own text serves units not in the list, such as sold ones, which
        // aggregateReportSnapshot removes beforehand.
        if (rental.inventory_id) {
            const auto mapped = categoryOfItem.find(*rental.inventory_id);
            if (mapped != categoryOfItem.end()) category = mapped->second;
        }
        if (category.empty()) category = trimText(rental.inventory_category);
        const auto group = groupIndex.find(category);
        if (category.empty() || group == groupIndex.end()) continue;
        const std::optional<Instant> start =
            aggregationMoment(rental.start_time ? rental.start_time : rental.created_at);
        if (!start) continue;
        // The actual closing time goes before the planned end. With neither, or with a text that
        // gives no moment, the rental counts as still running and is busy until now.
        const std::optional<std::string>& endText = rental.closed_at ? rental.closed_at : rental.end_time;
        const Instant end = aggregationMoment(endText).value_or(now);
        // Only the part inside the period counts: a rental from 22:00 the day before until 03:00
        // adds 180 minutes to a one-day period. The check below drops rentals wholly outside it
        // and those that end before they start.
        const Instant clippedStart = std::max(*start, periodStart);
        const Instant clippedEnd = std::min(end, periodEnd);
        if (!(clippedStart < clippedEnd)) continue;
        groups[group->second].busyMinutes += wholeMinutes(clippedEnd - clippedStart);
    }
    std::vector<CategoryShareRow> loads;
    for (const Group& group : groups) {
        const double capacityHours = static_cast<double>(periodMinutes) / 60.0 * static_cast<double>(group.count);
        // Overlapping rentals, or those of sold units that no longer add capacity, can sum to more
        // than the category could give. The cap keeps the load at 100 or less and the free hours
        // from going negative.
        const double busyHours = std::min(static_cast<double>(group.busyMinutes) / 60.0, capacityHours);
        const double load = capacityHours > 0 ? busyHours / capacityHours * 100 : 0;
        loads.push_back({group.name, group.count, load, 100 - load, busyHours, capacityHours - busyHours});
    }
    // Largest categories first, equal ones by lower-cased name. Names that differ only in case
    // compare equal here, and the stable sort leaves them in inventory order.
    std::stable_sort(loads.begin(), loads.end(), [](const CategoryShareRow& a, const CategoryShareRow& b) {
        if (a.item_count != b.item_count) return a.item_count > b.item_count;
        return toLowerText(a.category) < toLowerText(b.category);
    });
    return loads;
}

// Averages the time from creation to closing over the repairs that have both moments in the right
// order. The others leave the sum and the divisor alike, so repairs of 90 and 30 minutes beside an
// open one give 1 hour. With none to count the result is 0, not a division by zero.
double averageRepairHours(const std::vector<RepairRecord>& repairs) {
    double totalHours = 0;
    std::int64_t counted = 0;
    for (const RepairRecord& repair : repairs) {
        const std::optional<Instant> created = aggregationMoment(repair.created_at);
        const std::optional<Instant> closed = aggregationMoment(repair.closed_at);
        if (!created || !closed || *closed < *created) continue;
        totalHours += static_cast<double>(wholeMinutes(*closed - *created)) / 60.0;
        ++counted;
    }
    return counted == 0 ? 0.0 : totalHours / static_cast<double>(counted);
}

// Judges age from creation to the given moment and only for orders still open, so a repair that
// took long but is finished does not count. One without a readable creation time is left out, and
// an age exactly at the limit is not yet overdue.
std::int64_t countOverdueRepairs(const std::vector<RepairRecord>& repairs, const Instant& now) {
    return countRecords(repairs, [&](const RepairRecord& repair) {
        if (!isRepairOrderOpen(repair)) return false;
        const std::optional<Instant> created = aggregationMoment(repair.created_at);
        return created && (now - *created) > Duration(259'200'000'000);
    });
}

// Names a client by the first of id, phone digits and name that the rental has. Phones written
// "12-34" and "1234" give the same key, and the prefixes keep an id of 1234 apart from such a
// phone. The result is empty when the rental has none of the three, and callers must skip it, or
// unknown clients would merge into one.
std::string reportRentalClientKey(const RentalRecord& rental) {
    if (rental.client_id) return "id:" + std::to_string(*rental.client_id);
    std::string digits;
    for (char c : rental.client_phone) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (!digits.empty()) return "phone:" + digits;
    const std::string name = toLowerText(trimText(rental.client_name));
    if (!name.empty()) return "name:" + name;
    return {};
}

// A client counts once when the period holds a rental of theirs and all rentals together hold more
// than one row under the same key. One row last month and one in the period is enough. The first
// list must therefore include the period's rentals too.
std::int64_t countRepeatRentalClients(const std::vector<RentalRecord>& allRentals,
                                      const std::vector<RentalRecord>& periodRentals) {
    std::map<std::string, std::int64_t> rowsPerClient;
    for (const RentalRecord& rental : allRentals) {
        const std::string key = reportRentalClientKey(rental);
        if (!key.empty()) ++rowsPerClient[key];
    }
    std::set<std::string> periodClients;
    for (const RentalRecord& rental : periodRentals) {
        const std::string key = reportRentalClientKey(rental);
        if (!key.empty()) periodClients.insert(key);
    }
    return countRecords(std::vector<std::string>(periodClients.begin(), periodClients.end()),
                        [&](const std::string& key) { return rowsPerClient[key] > 1; });
}

// The request and the checkpoint are taken by value so that they live in the coroutine's frame
// across its suspensions; pointName below refers into that frame. The clock is only pointed to and
// must outlive the task. Whatever the checkpoint throws leaves this coroutine before a snapshot is
// returned, so there is no partial result.
QCoro::Task<ReportSnapshot> aggregateReportSnapshot(ReportSnapshotRequest request, AggregationCheckpoint checkpoint,
                                                    const Clock* clock) {
    if (request.debug_delay_ms > 0) {
        QCoro::Task<void> delay = sleepFor(&Clock::system(), std::chrono::milliseconds(request.debug_delay_ms));
        co_await std::move(delay);
    }
    co_await checkpoint();
    const std::string& pointName = request.point_name;
    std::vector<InventoryItemRecord> inventory;
    for (std::size_t index = 0; index < request.inventory.size(); ++index)
        inventory.push_back(decodeInventoryRow(request.inventory[index], index, pointName));
    // The fleet the totals and loads count: a sold unit has left it.
    std::erase_if(inventory, [](const InventoryItemRecord& item) { return isInventoryItemSold(item); });
    co_await checkpoint();
    const std::vector<ClientRecord> clients = decodeReportRows<ClientRecord>(request.clients, decodeClientRow);
    co_await checkpoint();
    const std::vector<RentalRecord> rentals = decodeReportRows<RentalRecord>(
        request.rentals, [&](const Json& row) { return decodeRentalRow(row, pointName); });
    co_await checkpoint();
    const std::vector<RepairRecord> repairs = decodeReportRows<RepairRecord>(request.repairs, decodeRepairRow);
    co_await checkpoint();
    const std::vector<PartStockRecord> parts = decodeReportRows<PartStockRecord>(
        request.parts, [&](const Json& row) { return decodePartRow(row, pointName); });
    co_await checkpoint();
    const std::vector<EmployeeRecord> employees = decodeReportRows<EmployeeRecord>(
        request.employees, [&](const Json& row) { return decodeEmployeeRow(row, pointName); });
    co_await checkpoint();
    std::vector<CashIncomeRecord> incomes = decodeReportRows<CashIncomeRecord>(request.cash_incomes, decodeIncomeRow);
    co_await checkpoint();
    std::vector<CashOperationRecord> pointExpenses =
        decodeReportRows<CashOperationRecord>(request.point_cash_expenses, decodeCashOperationRow);
    std::vector<CashOperationRecord> allExpenses =
        decodeReportRows<CashOperationRecord>(request.all_cash_expenses, decodeCashOperationRow);
    // A cash correction's rows count on the side of the row they correct.
    std::vector<CashIncomeRecord> scopeIncomes = incomes;
    // This call gets a copy of the incomes, so nothing it changes there reaches the second call,
    // which pairs the same decoded rows with the point's expenses. Both must run before the rows
    // are filtered below.
    putCorrectionRowsOnTheirSide(scopeIncomes, allExpenses);
    putCorrectionRowsOnTheirSide(incomes, pointExpenses);
    co_await checkpoint();
    const std::vector<EmployeeShiftRecord> shifts =
        decodeReportRows<EmployeeShiftRecord>(request.shifts, decodeShiftRow);
    co_await checkpoint();

    std::optional<RentalPoint> point;
    if (request.has_point) {
        RentalPoint given;
        given.id = request.point_id;
        given.name = request.point_name;
        if (!request.point_external_id.empty()) given.external_id = request.point_external_id;
        point = given;
    }
    const ReportPeriod period = resolveReportPeriod(request.date_from, request.date_to, *clock);
    const auto inPeriod = [&](const std::optional<Instant>& moment) { return isInReportPeriod(period, moment); };
    // Takes all rentals, not the period's: a deposit has its own times of receipt and resolution,
    // which can fall on other days than the rental's report time.
    const DepositTotals deposits = computeDepositTotals(rentals, period);

    // The clients are counted, not kept: no figure needs their records again.
    std::int64_t pointClients = 0;
    std::int64_t newClients = 0;
    std::int64_t newClubCards = 0;
    for (const ClientRecord& client : clients) {
        if (!isClientOfPoint(client, point)) continue;
        ++pointClients;
        if (!inPeriod(clientReportTime(client))) continue;
        ++newClients;
        // Reached only by clients of the point whose report time is in the period, so this is the
        // number of cards among the new clients, not of all card holders.
        if (client.has_card) ++newClubCards;
    }
    const std::vector<RentalRecord> periodRentals = keepRecords(rentals, [&](const RentalRecord& rental) {
        return isReportedRental(rental) && inPeriod(rentalReportTime(rental));
    });
    const std::vector<RentalRecord> paidPeriodRentals = keepRecords(periodRentals, isRentalPaid);
    const std::vector<RepairRecord> periodRepairs = keepRecords(repairs, [&](const RepairRecord& repair) {
        return isReportedRepair(repair) && inPeriod(repairReportTime(repair));
    });
    co_await checkpoint();

    // This list and the next split the period's repairs in two, so repair_paid and repair_unpaid
    // together make up the prices of all of them.
    const std::vector<RepairRecord> paidPeriodRepairs = keepRecords(periodRepairs, isRepairPaid);
    const std::vector<RepairRecord> unpaidPeriodRepairs =
        keepRecords(periodRepairs, [](const RepairRecord& repair) { return !isRepairPaid(repair); });
    const std::vector<EmployeeShiftRecord> periodShifts =
        keepRecords(shifts, [&](const EmployeeShiftRecord& shift) { return inPeriod(shiftReportTime(shift)); });
    const RepairRevenueSplit repairSplit = splitPaidRepairRevenue(paidPeriodRepairs, parts);
    const Money repairPaid = sumRecords(paidPeriodRepairs, [](const RepairRecord& r) { return r.price; });
    // One test object serves the incomes here and the expenses in periodExpense. std::ref hands
    // over the object itself, as keepRecords would otherwise work on a copy.
    CashRowPeriodTest cashRowInPeriod(period);
    const std::vector<CashIncomeRecord> periodIncomes = keepRecords(incomes, std::ref(cashRowInPeriod));
    co_await checkpoint();

    const std::vector<CashIncomeRecord> manualIncomes = keepRecords(periodIncomes, isManualIncome);
    const std::vector<CashIncomeRecord> depositIncomes = keepRecords(periodIncomes, isDepositOperation);
    std::set<std::string> paidGroupKeys;
    for (const RentalRecord& rental : paidPeriodRentals) paidGroupKeys.insert(reportRentalGroupKey(rental));
    // A booking's prepayment is an income of its own row's day: the rental
    // its booking was issued as earns its price less it.
    const std::map<std::string, std::int64_t> prepaid = bookingPrepaymentsOfRentals(paidPeriodRentals, incomes);
    // A paid repair's price holds the money taken on it; the prepayments of a
    // repair not paid, and the refunds linked to one, are cash rows like any
    // other, as the cash section counts them. So is what was moved on a paid
    // rental or repair after the period that reports its price (a payment
    // method corrected in a later shift).
    const PricedMoneyKeys priced = pricedMoneyKeys(rentals, repairs, period);
    const auto ofPaidRepair = [&](const std::optional<std::string>& entityId) {
        return priced.paidRepairs.contains(trimText(entityId.value_or("")));
    };
    // Collects prepayments on repairs not paid and rows moved on a repair after its price was
    // reported. The second case shuts out manual and rental incomes, which have lists of their
    // own; a row in two lists would count twice in income_total.
    const std::vector<CashIncomeRecord> heldRepairIncomes =
        keepRecords(periodIncomes, [&](const CashIncomeRecord& income) {
            if (isHeldRepairIncome(income, priced.paidRepairs)) return true;
            return !isManualIncome(income) && !isRentalIncome(income) &&
                   isMovedAfterItsPriceWasReported(priced, income.entity_type, income.entity_id);
        });
    const std::vector<CashIncomeRecord> movedRentalIncomes =
        keepRecords(periodIncomes, [&](const CashIncomeRecord& income) {
            return isRentalIncome(income) && !isManualIncome(income) &&
                   isMovedAfterItsPriceWasReported(priced, income.entity_type, income.entity_id);
        });
    // A rental's own money is its revenue, never an expense (its price less
    // what was given back holds it); what moved on it after the period that
    // reports its price is its revenue where it moved, income or expense.
    const auto periodExpense = [&](const CashOperationRecord& expense) {
        // A refund on a rental already lowers what rentalEarnedTotal gives, so counting it here as
        // well would take it off twice.
        if (isRentalOwnMoneyRow(expense.entity_type, expense.entity_id)) return false;
        // Decides whether a repair's expense counts in its own right: it must name a repair that
        // is not paid, or fall after the period that reported the price. For a repair priced in
        // this period, or a blank entity id, it stays false and the return below leaves the row
        // out. Expenses that are no repair money skip this condition.
        const bool heldRefund =
            (!trimText(expense.entity_id.value_or("")).empty() && !ofPaidRepair(expense.entity_id)) ||
            isMovedAfterItsPriceWasReported(priced, expense.entity_type, expense.entity_id);
        return (!isRepairMoneyOperation(expense) || heldRefund) && cashRowInPeriod(expense);
    };
    // The expenses of the scope (a point's own, or all).
    const std::vector<CashOperationRecord>& scopeExpenses = point ? pointExpenses : allExpenses;
    const std::vector<CashOperationRecord> movedRentalExpenses =
        keepRecords(scopeExpenses, [&](const CashOperationRecord& expense) {
            return isRentalOwnMoneyRow(expense.entity_type, expense.entity_id) &&
                   isMovedAfterItsPriceWasReported(priced, expense.entity_type, expense.entity_id) &&
                   cashRowInPeriod(expense);
        });
    // Expenses enter as negative incomes. When 500 of a rental reported earlier moves from cash to
    // card, the rows are -500 cash and +500 card: the revenue total stays the same while the split
    // by payment type shifts.
    const std::vector<CashIncomeRecord> movedRentalMoney =
        rentalOwnMoneyRows(movedRentalIncomes, movedRentalExpenses, priced.rentalsReportedBefore);
    // Reads incomes of all days, not only the period's, because the rows are compared with the
    // whole of a rental's earnings and part of them may have been taken on another day.
    const std::vector<CashIncomeRecord> paidRentalsMoney = rentalOwnMoneyRows(incomes, scopeExpenses, paidGroupKeys);
    const std::vector<CashOperationRecord> periodPointExpenses = keepRecords(pointExpenses, periodExpense);
    const std::vector<CashOperationRecord> periodAllExpenses = keepRecords(allExpenses, periodExpense);
    co_await checkpoint();

    // Needs both lists: the point's own expenses, and all expenses to find the advances paid to
    // its employees.
    const std::vector<CashOperationRecord> expenseScope =
        expensesInPointScope(periodAllExpenses, employees, point, periodPointExpenses);
    const std::vector<CashOperationRecord> advances = keepRecords(expenseScope, isAdvanceExpense);
    // A paid repair whose payment method was corrected after it was taken:
    // the old method's money given back is an expense.
    const std::vector<CashOperationRecord> givenBackOnRepairs = moneyGivenBackWithinRepairPrices(
        paidPeriodRepairs, periodIncomes, keepRecords(expenseScope, isOrdinaryExpense));
    // The prepaid map keeps a booking's prepayment from being earned a second time through the
    // rental's price. The moved rows are signed, so money given back later lowers the sum.
    const Money rentalRevenue = rentalEarnedTotal(paidPeriodRentals, prepaid) +
                                sumRecords(movedRentalMoney, [](const CashIncomeRecord& i) { return i.amount; });
    std::map<std::int64_t, std::string> employeeNames;
    for (const EmployeeRecord& employee : employees) employeeNames[employee.id] = employee.name;
    const StaffPayDirectory staff = buildStaffPayDirectory(employees);
    // Pay has four parts: salaries of the period's shifts, and commissions on its paid repairs, on
    // part sales and on bike sales. Repairs not yet paid earn no commission.
    const Money staffPay = shiftSalaryAccrual(periodShifts, staff, *clock) +
                           repairCommission(paidPeriodRepairs, staff, parts) +
                           partSaleCommission(periodIncomes, staff) + bikeSaleCommission(periodIncomes, staff);
    co_await checkpoint();

    // Read once, so that overdue rentals, overdue repairs and still running rentals in the
    // category loads are judged at the same moment.
    const Instant now = clock->now();
    // Splits by payment type what income_total adds up: manual incomes, rentals with their moved
    // money, repairs with their held money, money given back, and forfeited deposits. A source
    // added to one must be added to the other, or the types no longer match the total.
    const auto incomeFor = [&](const char* type) {
        return (incomeAmountForType(manualIncomes, type) +
                rentalRevenueForType(paidPeriodRentals, type, paidRentalsMoney, prepaid) +
                incomeAmountForType(movedRentalMoney, type) + expenseAmountForType(givenBackOnRepairs, type) +
                paidRepairAmountForType(paidPeriodRepairs, type, incomes) +
                incomeAmountForType(heldRepairIncomes, type) + forfeitedDepositAmountForType(deposits, type));
    };
    const auto amountOf = [](const auto& record) { return record.amount; };

    ReportSnapshot snapshot;
    snapshot.point_name = point ? point->name : std::string();
    snapshot.period_title = period.label;
    snapshot.date_from = period.start;
    snapshot.date_to = period.end;
    snapshot.clients_total = pointClients;
    snapshot.clients_added = newClients;
    snapshot.club_cards = newClubCards;
    snapshot.inventory_total = static_cast<std::int64_t>(inventory.size());
    snapshot.inventory_free = countRecords(inventory, isInventoryItemAvailable);
    // Busy is simply the rest: with 10 units of which 6 are available it is 4, whatever keeps
    // those 4 from being rented.
    snapshot.inventory_busy = snapshot.inventory_total - snapshot.inventory_free;
    snapshot.inventory_repair =
        countRecords(inventory, [](const InventoryItemRecord& item) { return isInventoryStatusInRepair(item.status); });
    // Looks at all rentals, since one begun before the period can still be running. A rental of
    // several bikes stays active until the last of its records is finished.
    snapshot.active_rentals =
        countRentals(rentals, [](const RentalRecord& rental) { return !isRentalFinished(rental); });
    snapshot.late_rentals =
        countRecords(rentals, [&](const RentalRecord& rental) { return isRentalOverdue(rental, now); });
    snapshot.rental_count = countRentals(periodRentals, [](const RentalRecord&) { return true; });
    snapshot.loyalty_rental_count = countRentals(periodRentals, [](const RentalRecord& r) { return r.has_card; });
    snapshot.repeat_rental_client_count = countRepeatRentalClients(rentals, periodRentals);
    snapshot.rental_revenue = rentalRevenue;
    snapshot.deposit_received = deposits.received;
    snapshot.deposit_returned = deposits.returned;
    snapshot.deposit_forfeited = deposits.forfeited;
    snapshot.deposit_held = deposits.held;
    // Counted by record, one for each bike, while rental_count folds the records of a rental into
    // one.
    snapshot.night_rental_bikes = countRecords(periodRentals, isNightTariffRental);
    snapshot.daily_rental_bikes = countRecords(periodRentals, isDailyTariffRental);
    snapshot.open_repairs = countRecords(repairs, [](const RepairRecord& repair) { return isRepairOrderOpen(repair); });
    snapshot.repair_count = static_cast<std::int64_t>(periodRepairs.size());
    snapshot.paid_repair_count = static_cast<std::int64_t>(paidPeriodRepairs.size());
    snapshot.overdue_repair_count = countOverdueRepairs(repairs, now);
    snapshot.average_repair_hours = averageRepairHours(periodRepairs);
    snapshot.repair_paid = repairPaid;
    snapshot.repair_unpaid = sumRecords(unpaidPeriodRepairs, [](const RepairRecord& r) { return r.price; });
    // What was taken for work and for parts: the paid repairs' shares and
    // the prepayments held on repairs not paid.
    const RepairRevenueSplit heldSplit = splitHeldRepairMoney(heldRepairIncomes, repairs, parts);
    snapshot.repair_service_paid = repairSplit.service + heldSplit.service;
    snapshot.repair_parts_paid = repairSplit.parts + heldSplit.parts;
    // Part and bike sales are picked out of the manual incomes, which income_total already holds
    // in full, so they must not be added to it again.
    snapshot.part_sales = sumRecords(keepRecords(manualIncomes, isPartSale), amountOf);
    snapshot.shop_bike_sales = sumRecords(keepRecords(manualIncomes, isShopBikeSale), amountOf);
    snapshot.parts_total = static_cast<std::int64_t>(parts.size());
    snapshot.parts_low = countRecords(parts, isLowStockPart);
    snapshot.parts_retail_value =
        sumRecords(parts, [](const PartStockRecord& part) { return part.selling_price.times(part.quantity); });
    // Money given back on repairs is added because expense_total holds it too. Take a repair of
    // 1000 paid in cash and then corrected to card: the price brings 1000, the returned cash adds
    // 1000 here and 1000 to the expenses, and 1000 remains. Without this term the repair would net
    // to 0.
    snapshot.income_total = rentalRevenue + repairPaid + sumRecords(heldRepairIncomes, amountOf) +
                            sumRecords(givenBackOnRepairs, amountOf) + sumRecords(manualIncomes, amountOf) +
                            deposits.forfeited;
    snapshot.expense_total = sumRecords(keepRecords(expenseScope, isOrdinaryExpense), amountOf);
    snapshot.cash_income_total = incomeFor("cash");
    // Filters the scope by payment type alone, so cash rows that expense_total leaves out count
    // here.
    snapshot.cash_expense_total = sumRecords(keepRecords(expenseScope, isCashPaymentType), amountOf);
    // The forfeited part is already in cash_income_total through incomeFor, so it is taken off
    // here. With 5000 of cash deposit rows and 1000 forfeited in cash, 4000 moved outside the
    // revenue.
    snapshot.cash_movement_outside_revenue =
        (incomeAmountForType(depositIncomes, "cash") - forfeitedDepositAmountForType(deposits, "cash"));
    snapshot.cash_closing_balance = request.cash_closing_balance;
    snapshot.encashment_total = sumRecords(keepRecords(expenseScope, isEncashmentOperation), amountOf);
    snapshot.payroll_advance_total = sumRecords(advances, amountOf);
    snapshot.payroll_advance_lines = buildPayrollAdvanceLines(advances, employeeNames);
    snapshot.card_income_total = incomeFor("card");
    snapshot.transfer_income_total = incomeFor("transfer");
    snapshot.bonus_income_total = incomeAmountForType(manualIncomes, "bonus");
    snapshot.active_shifts = countRecords(shifts, isStatusActive);
    const ShiftCashSpan shiftCash = shiftCashSpan(periodShifts);
    snapshot.shift_cash_start = shiftCash.start;
    snapshot.shift_cash_expected = shiftCash.expected;
    snapshot.shift_cash_end = shiftCash.end;
    snapshot.shift_salary_accrued = staffPay;
    snapshot.pending_operations = request.pending_operations;
    snapshot.failed_operations = request.failed_operations;
    snapshot.pending_photos = request.pending_photos;
    snapshot.last_cache_at = request.last_cache_at;
    // Takes the last day itself, not endExclusive: computeCategoryLoads resolves the period again
    // and adds the closing 24 hours, so an exclusive end would make it a day too long.
    snapshot.category_loads = computeCategoryLoads(period.start, period.end, inventory, rentals, now);
    co_return snapshot;
}

namespace {

QCoro::Task<void> workerAggregationCheckpoint(CancellationToken token) {
    QCoro::Task<void> check = checkWorkerCancellation(token);
    co_await std::move(check);
}

}  // namespace

QCoro::Task<ReportSnapshot> runReportSnapshotAggregation(ReportSnapshotRequest request, CancellationToken token) {
    // The token is captured by copy, so the checkpoint does not depend on this function's
    // parameter, and each call makes a new task to await.
    AggregationCheckpoint checkpoint = [token] { return workerAggregationCheckpoint(token); };
    QCoro::Task<ReportSnapshot> aggregation = aggregateReportSnapshot(std::move(request), checkpoint, &Clock::system());
    co_return co_await std::move(aggregation);
}

}  // namespace nurv
