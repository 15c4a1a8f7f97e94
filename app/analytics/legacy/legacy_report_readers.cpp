/*
 * Reads the report's figures out of the legacy SQLite tables: cash rows, repairs, rentals,
 * employee names and part prices. The store's methods open the database, build SQL conditions
 * beside a list of bound parameters, and turn the rows into records or sums. Helpers add the
 * point, date and deletion conditions and look up optional columns first, because naming one the
 * table lacks would fail the statement. Cash rows are cut to the period in SQL, rentals by a test
 * on the finished record. Parameters must stand in the order of the question marks in the finished
 * text.
 */
#include "analytics/legacy/legacy_report_readers.h"

#include "analytics/reports/report_snapshot_aggregation.h"
#include "cache/legacy/legacy_report_rows.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/repair_duplicates.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace nurv {

namespace {

// Table, column and alias names are spliced into SQL; they come from the
// callers' constants, and anything that is not a plain identifier is refused.
const std::string& checkedIdentifier(const std::string& name) {
    // An empty name is refused too. "point_name" passes, while "r.date" does not because of the
    // dot, so an alias and its column have to be checked apart.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!plain) throw std::invalid_argument("not a plain SQL identifier: " + name);
    return name;
}

// Returns a copy, since checkedIdentifier hands back a reference to its argument and the argument
// here is a temporary.
std::string identifier(std::string_view name) { return checkedIdentifier(std::string(name)); }

std::vector<Json> queryWhere(SqliteDatabase& db, std::string_view table, const std::vector<std::string>& conditions,
                             const std::vector<Json>& parameters) {
    std::string sql = "SELECT * FROM " + identifier(table);
    if (!conditions.empty()) sql += " WHERE " + joinLegacyConditions(conditions);
    return db.query(sql, parameters);
}

// An empty name adds nothing, which means the rows of all points. Otherwise the condition and its
// parameter are added together, so that question marks and values stay matched.
void addPointCondition(std::string_view pointName, std::vector<std::string>& conditions,
                       std::vector<Json>& parameters) {
    if (pointName.empty()) return;
    conditions.emplace_back("point_name = ?");
    parameters.emplace_back(std::string(pointName));
}

template <class Record, class Reader>
std::vector<Record> listPeriodCashRows(SqliteDatabase& db, std::string_view table, std::string_view pointName,
                                       const LegacyReportPeriod& period, Reader read) {
    std::vector<Record> records;
    // A database without the table gives an empty list instead of a failed statement.
    if (!legacyTableExists(db, table)) return records;
    const std::string point = trimText(pointName);
    std::vector<std::string> conditions;
    std::vector<Json> parameters;
    // The point goes in before the dates, in both lists. With a point and both ends of the period
    // the values are point, from, to, matching the three question marks in that order.
    addPointCondition(point, conditions, parameters);
    addLegacyDateRangeConditions(parameters, legacyCashDateColumns(), db, period, table, conditions);
    for (const Json& row : queryWhere(db, table, conditions, parameters)) records.push_back(read(row));
    return records;
}

// Maps employee ids to one text column. The result is empty when the table or either column is
// missing. A value that is not text is stored as an empty string, and of two rows with the same id
// the later one read wins.
std::map<std::int64_t, std::string> loadEmployeeColumnMap(SqliteDatabase& db, const char* column, bool skipZero) {
    std::map<std::int64_t, std::string> map;
    if (!legacyTableExists(db, "employees_cache") || !legacyColumnExists(db, "employees_cache", "id") ||
        !legacyColumnExists(db, "employees_cache", column))
        return map;
    const std::string sql = std::string("SELECT id, ") + column + " FROM employees_cache";
    for (const Json& row : db.query(sql)) {
        const std::int64_t id = toIntLenient(row.value("id", Json()));
        if (skipZero && id == 0) continue;
        const Json& value = row.value(column, Json());
        map[id] = trimText(value.is_string() ? value.get<std::string>() : std::string());
    }
    return map;
}

// The expense row with the shift employee that the advance rules read.
CashOperationRecord readPeriodExpenseRow(const Json& row) {
    CashOperationRecord expense = readReportExpenseRow(row);
    const Json& shiftEmployee = row.value("shift_employee_id", Json());
    if (!shiftEmployee.is_null()) {
        const std::int64_t id = toIntLenient(shiftEmployee);
        // Set only for an id that is neither null nor 0; otherwise the record keeps what
        // readReportExpenseRow gave it.
        if (id != 0) expense.shift_employee_id = id;
    }
    const Json& shiftName = row.value("shift_employee_name", Json());
    if (shiftName.is_string()) expense.shift_employee_name = shiftName.get<std::string>();
    return expense;
}

// The flag alone is not enough: a split marked explicit with a parts amount of 0 makes the caller
// price the parts by their ids instead.
bool hasExplicitParts(const RepairRecord& repair) {
    return repair.amount_split_explicit && repair.parts_amount.isPositive();
}

}  // namespace

const std::vector<std::string>& legacyCashDateColumns() {
    // The order is a ranking: the date expression takes the first of these that is not empty, so
    // cached_at counts only for a row without a date.
    static const std::vector<std::string> columns{"date", "cached_at"};
    return columns;
}

const std::vector<std::string>& legacyShiftDateColumns() {
    // Ranked the same way: the shift's own date first, then its completion, its start and last the
    // time it was cached.
    static const std::vector<std::string> columns{"date", "completed_at", "started_at", "cached_at"};
    return columns;
}

// Only real tables count, so a view of that name gives false. The name is bound as a value here
// and needs no identifier check.
bool legacyTableExists(SqliteDatabase& db, std::string_view table) {
    return db
        .queryOne("SELECT name FROM sqlite_master WHERE type = ? AND name = ? LIMIT 1",
                  {Json("table"), Json(std::string(table))})
        .has_value();
}

bool legacyColumnExists(SqliteDatabase& db, std::string_view table, std::string_view column) {
    // The one row of the column, not an object for each of the table's.
    return db
        .queryOne("SELECT 1 AS found FROM pragma_table_info(?) WHERE name = ? LIMIT 1",
                  {Json(identifier(table)), Json(std::string(column))})
        .has_value();
}

// Builds the arguments for a COALESCE, not a whole expression. With alias "r" and both cash
// columns present it gives "NULLIF(r.date, ''), NULLIF(r.cached_at, '')"; NULLIF turns an empty
// text into NULL so that the next column gets its turn. Candidates the table lacks are left out,
// and the result is empty when none is there.
std::string legacyDateColumnExpression(std::string_view alias, const std::vector<std::string>& candidates,
                                       SqliteDatabase& db, std::string_view table) {
    const std::string prefix = trimText(alias).empty() ? std::string() : identifier(trimText(alias)) + ".";
    std::vector<std::string> pieces;
    for (const std::string& column : candidates) {
        if (legacyColumnExists(db, table, column))
            pieces.push_back("NULLIF(" + prefix + checkedIdentifier(column) + ", '')");
    }
    return joinTexts(pieces, ", ");
}

// Compares days as text by their first ten characters, so "2024-03-05T23:10" still falls on a last
// day of "2024-03-05" and both ends are inclusive. A row with no date compares as '': it fails the
// lower bound but passes the upper one, so it stays in when only `to` is given.
void addLegacyDateRangeConditions(std::vector<Json>& parameters, const std::vector<std::string>& candidates,
                                  SqliteDatabase& db, const LegacyReportPeriod& period, std::string_view table,
                                  std::vector<std::string>& conditions, std::string_view alias) {
    if (!period.from && !period.to) return;
    const std::string expression = legacyDateColumnExpression(alias, candidates, db, table);
    // With no date column to test, no condition is added and the period does not narrow the rows.
    if (expression.empty()) return;
    if (period.from) {
        // The closing '' also keeps COALESCE valid when a single date column exists, as SQLite
        // wants at least two arguments.
        conditions.push_back("substr(COALESCE(" + expression + ", ''), 1, 10) >= ?");
        parameters.emplace_back(reportDateKey(*period.from));
    }
    if (period.to) {
        conditions.push_back("substr(COALESCE(" + expression + ", ''), 1, 10) <= ?");
        parameters.emplace_back(reportDateKey(*period.to));
    }
}

void addLegacyRentalDeletionExclusion(SqliteDatabase& db, std::vector<std::string>& conditions) {
    // The words deleted rows carry: "delete", "deleted" and "pending_delete"
    // contain "delete", and LIKE ignores the case of ASCII letters as
    // SQLite's lower() folds them (and only them), so that LIKE alone tests
    // every word without a lowered copy of each row's text.
    conditions.emplace_back(
        "(COALESCE(status, '') NOT LIKE '%delete%' AND COALESCE(status, '') NOT LIKE 'removed' AND COALESCE(status, "
        "'') NOT LIKE '%удал%')");
    // The three tests from here on depend on columns a table may lack. NULL reads as not deleted
    // in each of them.
    if (legacyColumnExists(db, "rental_cache", "deleted_at")) conditions.emplace_back("COALESCE(deleted_at, '') = ''");
    if (legacyColumnExists(db, "rental_cache", "is_deleted")) conditions.emplace_back("COALESCE(is_deleted, 0) = 0");
    if (legacyColumnExists(db, "rental_cache", "local_state")) {
        conditions.emplace_back(
            "(COALESCE(local_state, '') NOT LIKE '%delete%' AND COALESCE(local_state, '') NOT LIKE 'removed')");
    }
}

// Puts no brackets around the parts, so a condition that holds an OR must bring its own. An empty
// list gives an empty text, and callers that may have one leave out the WHERE.
std::string joinLegacyConditions(const std::vector<std::string>& conditions) { return joinTexts(conditions, " AND "); }

// No row counts as 0, the same as a table with nothing to count.
std::int64_t legacyLenientCount(const std::optional<Json>& row, const char* column) {
    if (!row) return 0;
    return toIntLenient(row->value(column, Json()));
}

// Only the table name is checked. The condition goes into the text as given and must not be empty,
// because the WHERE is always written.
std::int64_t CatalogEngineStore::countLegacyRows(std::string_view table, const std::string& condition,
                                                 const std::vector<Json>& parameters) const {
    const std::shared_ptr<SqliteDatabase> db = open();
    return legacyLenientCount(
        db->queryOne("SELECT COUNT(*) AS count FROM " + identifier(table) + " WHERE " + condition, parameters),
        "count");
}

Money CatalogEngineStore::sumLegacyAmount(std::string_view table, const std::vector<std::string>& conditions,
                                          const std::vector<Json>& parameters) const {
    const std::shared_ptr<SqliteDatabase> db = open();
    std::string sql = "SELECT amount FROM " + identifier(table);
    if (!conditions.empty()) sql += " WHERE " + joinLegacyConditions(conditions);
    // The amounts are added up here and not by SQL, so each goes through the same lenient reading
    // into Money. The list has one entry even when no row matches, so front() holds and gives
    // zero.
    return sumLegacyMoneyColumns(*db, sql, parameters, 1).front();
}

std::vector<CashIncomeRecord> CatalogEngineStore::listLegacyPeriodIncomes(std::string_view pointName,
                                                                          const LegacyReportPeriod& period) const {
    const std::shared_ptr<SqliteDatabase> db = open();
    return listPeriodCashRows<CashIncomeRecord>(*db, "income_cache", pointName, period, readReportIncomeRow);
}

std::vector<CashOperationRecord> CatalogEngineStore::listLegacyPeriodExpenses(std::string_view pointName,
                                                                              const LegacyReportPeriod& period) const {
    const std::shared_ptr<SqliteDatabase> db = open();
    // Uses the reader that also keeps the shift employee, which the plain report reader alone
    // would not guarantee to the advance rules.
    return listPeriodCashRows<CashOperationRecord>(*db, "expense_cache", pointName, period, readPeriodExpenseRow);
}

LegacyPeriodExpenses CatalogEngineStore::listLegacyPeriodExpensesOfPoint(std::string_view pointName,
                                                                         const LegacyReportPeriod& period) const {
    LegacyPeriodExpenses expenses;
    const std::shared_ptr<SqliteDatabase> db = open();
    if (!legacyTableExists(*db, "expense_cache")) return expenses;
    // The point's equality as a column of every row: the point's rows are
    // those where SQLite finds it true.
    std::vector<std::string> conditions;
    // The point's question mark stands in the SELECT, ahead of those in the WHERE, so its value
    // has to be the first. An empty name does not lift the filter here: it is compared as an empty
    // text.
    std::vector<Json> parameters{Json(trimText(pointName))};
    addLegacyDateRangeConditions(parameters, legacyCashDateColumns(), *db, period, "expense_cache", conditions);
    std::string sql = "SELECT *, (point_name = ?) AS at_report_point FROM expense_cache";
    if (!conditions.empty()) sql += " WHERE " + joinLegacyConditions(conditions);
    for (const Json& row : db->query(sql, parameters)) {
        CashOperationRecord expense = readPeriodExpenseRow(row);
        // The copy for the point is made before the record is moved into the full list; the other
        // way round it would copy an emptied record. A row whose point is NULL goes into the full
        // list only.
        if (toIntLenient(row.value("at_report_point", Json())) == 1) expenses.at_point.push_back(expense);
        expenses.all.push_back(std::move(expense));
    }
    return expenses;
}

std::vector<RepairRecord> CatalogEngineStore::loadLegacyReportRepairs(std::string_view pointName) const {
    const std::shared_ptr<SqliteDatabase> db = open();
    std::vector<RepairRecord> repairs;
    if (!legacyTableExists(*db, "repair_cache")) return repairs;
    std::vector<std::string> conditions;
    std::vector<Json> parameters;
    addPointCondition(trimText(pointName), conditions, parameters);
    for (const Json& row : queryWhere(*db, "repair_cache", conditions, parameters))
        repairs.push_back(repairRecordFromRow(row));
    // No period is applied here, so the result spans all dates. Duplicates are collapsed once the
    // point's rows have all been read.
    return collapseDuplicateRepairRecords(std::move(repairs));
}

namespace {

// The point's rentals that are neither cancelled nor deleted (the status
// words in any case of their ASCII letters, as LIKE compares). The point's
// equality first: SQLite tests the terms in order, and the cheap one spares
// the word tests on the other points' rows.
void addReportRentalConditions(SqliteDatabase& db, std::string_view pointName, std::vector<std::string>& conditions,
                               std::vector<Json>& parameters) {
    addPointCondition(trimText(pointName), conditions, parameters);
    // Added whatever the point is, so the list is never empty afterwards and the callers can write
    // WHERE without asking.
    conditions.emplace_back("(COALESCE(status, '') NOT LIKE 'cancelled' AND COALESCE(status, '') NOT LIKE 'canceled')");
    addLegacyRentalDeletionExclusion(db, conditions);
}

// `selected` is spliced in unchecked, so it must be "*" or names that were already checked. The
// period is tested on each record after reading, because it is not part of the SQL here.
std::vector<RentalRecord> readPeriodRentals(SqliteDatabase& db, std::string_view pointName,
                                            const LegacyReportPeriod& period, const std::string& selected) {
    std::vector<RentalRecord> rentals;
    if (!legacyTableExists(db, "rental_cache")) return rentals;
    std::vector<std::string> conditions;
    std::vector<Json> parameters;
    addReportRentalConditions(db, pointName, conditions, parameters);
    const std::string sql = "SELECT " + selected + " FROM rental_cache WHERE " + joinLegacyConditions(conditions);
    for (const Json& row : db.query(sql, parameters)) {
        RentalRecord rental = rentalRecordFromRow(row);
        if (rentalFallsInLegacyPeriod(rental, period)) rentals.push_back(std::move(rental));
    }
    return rentals;
}

// The named columns that rental_cache has, checked, in their order.
std::vector<std::string> presentRentalColumns(SqliteDatabase& db, const std::vector<std::string>& columns) {
    // One look at the table's columns serves all the names. If the table is missing, the result is
    // simply empty.
    const std::vector<Json> tableInfo = db.query("PRAGMA table_info(rental_cache)");
    std::vector<std::string> present;
    for (const std::string& column : columns) {
        const bool exists = std::any_of(tableInfo.begin(), tableInfo.end(),
                                        [&](const Json& row) { return isTableInfoColumn(row, column); });
        if (exists) present.push_back(checkedIdentifier(column));
    }
    return present;
}

// The client fields of a row as rentalRecordFromRow reads them, for a row
// whose client texts hold text or nothing.
RentalRecord clientOfRow(const SqliteStatement& row, const std::array<int, 3>& clients) {
    // An index of -1 leaves the field at its default. The fields must come out as in the full
    // record, or the rows of one client would be counted under two keys.
    RentalRecord client;
    if (clients[0] >= 0) client.client_id = coerceRowIntegerOrNullLenient(row.columnValue(clients[0]));
    if (clients[1] >= 0) client.client_phone = std::string(row.columnText(clients[1]));
    if (clients[2] >= 0) client.client_name = std::string(row.columnText(clients[2]));
    return client;
}

// The active words in any case of their ASCII letters, as LIKE compares.
const char* const kActiveRentalTest =
    "COALESCE(status, '') LIKE 'active' OR COALESCE(status, '') LIKE 'open' OR COALESCE(status, '') LIKE 'started' "
    "OR COALESCE(status, '') LIKE 'rented' OR COALESCE(status, '') LIKE '%актив%' OR COALESCE(status, '') LIKE "
    "'%откры%'";

// The columns of the report's rental figures: the period's dates, the
// tariff, price and card, and what names the client.
const std::vector<std::string>& reportRentalColumns() {
    // A record built from this selection knows nothing of other columns, so a figure that needs
    // one more must add it here. The status is missing on purpose of the selection: it is tested
    // in SQL only.
    static const std::vector<std::string> columns{"start_time", "end_time", "closed_at", "created_at",   "tariff_type",
                                                  "price",      "has_card", "client_id", "client_phone", "client_name"};
    return columns;
}

// Where each column of the names stands in the selection; -1 when absent.
template <std::size_t N>
std::array<int, N> columnIndices(const std::vector<std::string>& selected, const std::array<const char*, N>& names) {
    // The positions double as column numbers of the statement. For a selection of start_time and
    // price, the date names give 0, -1, -1, -1.
    std::array<int, N> indices{};
    for (std::size_t n = 0; n < N; ++n) {
        const auto found = std::find(selected.begin(), selected.end(), names[n]);
        indices[n] = found == selected.end() ? -1 : static_cast<int>(found - selected.begin());
    }
    return indices;
}

// Holds all the date columns of reportRentalColumns. One left out would not be looked at, and a
// row could be refused although that date lies inside the period.
constexpr std::array<const char*, 4> kRentalDateColumns{"start_time", "created_at", "end_time", "closed_at"};
constexpr std::array<const char*, 3> kRentalTextColumns{"tariff_type", "client_phone", "client_name"};
constexpr std::array<const char*, 3> kRentalClientColumns{"client_id", "client_phone", "client_name"};

// A column the table lacks is treated like a NULL.
bool isNullOrText(const SqliteStatement& row, int index) {
    return index < 0 || row.columnIsNull(index) || row.columnIsText(index);
}

// Whether the period refuses the row at a glance, as the quick refusal of
// reportCandidatesInPeriod does: every date it has starts with a day
// surely outside. Only rows whose read could not fail are refused so: the
// texts the record reads strictly hold text or nothing.
bool refusedAtAGlance(const SqliteStatement& row, const std::array<int, 4>& dates, const std::array<int, 3>& texts,
                      const ReportSurelyOutsideDays& outside) {
    // A number stored as a phone, for example, sends the row to the full read, so that whatever
    // that read does with it still happens.
    for (const int index : texts) {
        if (!isNullOrText(row, index)) return false;
    }
    // One date that is not text or may lie inside the period is enough to keep the row. A row with
    // no dates at all passes the loop and is refused.
    for (const int index : dates) {
        if (index < 0 || row.columnIsNull(index)) continue;
        if (!row.columnIsText(index) || !reportTextSurelyOutside(row.columnText(index), outside)) return false;
    }
    return true;
}

}  // namespace

std::vector<RentalRecord> CatalogEngineStore::loadLegacyPeriodRentals(std::string_view pointName,
                                                                      const LegacyReportPeriod& period) const {
    const std::shared_ptr<SqliteDatabase> db = open();
    return readPeriodRentals(*db, pointName, period, "*");
}

std::vector<RentalRecord> CatalogEngineStore::loadLegacyPeriodRentals(std::string_view pointName,
                                                                      const LegacyReportPeriod& period,
                                                                      const std::vector<std::string>& columns) const {
    const std::shared_ptr<SqliteDatabase> db = open();
    // Names that rental_cache lacks drop out silently, and the matching fields of the records stay
    // unread.
    std::vector<std::string> present = presentRentalColumns(*db, columns);
    // A constant column keeps the statement valid when none of them exists.
    if (present.empty()) present.emplace_back("NULL AS no_column");
    return readPeriodRentals(*db, pointName, period, joinTexts(present, ", "));
}

LegacyReportRentals CatalogEngineStore::loadLegacyReportRentals(std::string_view pointName,
                                                                const LegacyReportPeriod& period,
                                                                const std::string& now) const {
    LegacyReportRentals rentals;
    const std::shared_ptr<SqliteDatabase> db = open();
    std::vector<std::string> selected = presentRentalColumns(*db, reportRentalColumns());
    // The positions are taken before the two test columns are appended, which leaves them
    // unchanged.
    const std::array<int, 4> dates = columnIndices(selected, kRentalDateColumns);
    const std::array<int, 3> texts = columnIndices(selected, kRentalTextColumns);
    const std::array<int, 3> clients = columnIndices(selected, kRentalClientColumns);
    // The active and late tests follow the record's columns: the rows read
    // hold every active rental, as no cancelled one is active.
    const int activeIndex = static_cast<int>(selected.size());
    // With all ten columns present, the active test is column 10 and the late test column 11.
    const int lateIndex = activeIndex + 1;
    selected.push_back(std::string("(") + kActiveRentalTest + ") AS is_active");
    // The comparison is between texts, so `now` must be written in the same form as the stored end
    // times. A rental without an end time is not late.
    selected.emplace_back("(COALESCE(end_time, '') != '' AND end_time < ?) AS is_late");
    std::vector<std::string> conditions;
    // The late test's question mark stands in the SELECT, so `now` comes before the point's name.
    std::vector<Json> parameters{Json(now)};
    addReportRentalConditions(*db, pointName, conditions, parameters);
    // With neither end set, no row can lie outside, and the quick refusal is skipped.
    const bool bounded = period.from || period.to;
    const ReportSurelyOutsideDays outside = reportSurelyOutsideDays(period);
    // Counts rows over all dates, not just the period's. A rental whose client key is empty is
    // left out.
    const auto countClient = [&rentals](const RentalRecord& rental) {
        const std::string key = reportRentalClientKey(rental);
        if (!key.empty()) ++rentals.rows_per_client[key];
    };
    const std::string sql =
        "SELECT " + joinTexts(selected, ", ") + " FROM rental_cache WHERE " + joinLegacyConditions(conditions);
    db->forEachStatementRow(sql, parameters, [&](const SqliteStatement& row) {
        // Active and late rentals are counted before any look at the period, and late ones only
        // among the active.
        if (row.columnInt64(activeIndex) != 0) {
            ++rentals.active;
            if (row.columnInt64(lateIndex) != 0) ++rentals.late;
        }
        // A refused row only counts for its client: no record of every
        // column is built for it.
        if (bounded && refusedAtAGlance(row, dates, texts, outside)) {
            countClient(clientOfRow(row, clients));
            return;
        }
        RentalRecord rental = rentalRecordFromRow(row.row());
        countClient(rental);
        // The record is moved away last, after its client has been counted.
        if (rentalFallsInLegacyPeriod(rental, period)) rentals.in_period.push_back(std::move(rental));
    });
    return rentals;
}

std::map<std::int64_t, std::string> CatalogEngineStore::loadLegacyEmployeeNameMap() const {
    const std::shared_ptr<SqliteDatabase> db = open();
    // Unlike the point names below, this map keeps an entry for id 0.
    return loadEmployeeColumnMap(*db, "name", false);
}

std::map<std::int64_t, std::string> CatalogEngineStore::loadEmployeePointNames() const {
    const std::shared_ptr<SqliteDatabase> db = open();
    return loadEmployeeColumnMap(*db, "point_name", true);
}

std::vector<CashOperationRecord> CatalogEngineStore::mergePointAdvances(
    const std::vector<CashOperationRecord>& allPointExpenses, const std::map<std::int64_t, std::string>& employeeNames,
    const std::vector<CashOperationRecord>& pointExpenses, std::string_view pointName) const {
    // A blank point means no filter, so the full list goes back unchanged and the employee points
    // are not read.
    if (trimText(pointName).empty()) return allPointExpenses;
    const std::map<std::int64_t, std::string> employeePoints = loadEmployeePointNames();
    std::vector<CashOperationRecord> merged;
    for (const CashOperationRecord& expense : pointExpenses) {
        // Advances are left out here because the next loop picks them from all points by the
        // employee rule. Taking them in both places would count some twice and keep those that
        // belong to another point. The result lists the other expenses first and the advances
        // after them, not in date order.
        if (!isAdvanceExpense(expense)) merged.push_back(expense);
    }
    for (const CashOperationRecord& expense : allPointExpenses) {
        if (isAdvanceExpense(expense) && advanceBelongsToPoint(expense, employeeNames, employeePoints, pointName))
            merged.push_back(expense);
    }
    return merged;
}

// Splits repair revenue into service and parts. With usable part prices every repair takes part,
// and missing amounts are worked out from the prices of its part ids; without them only repairs
// with an explicit split do. An empty list gives zeros without opening the database.
LegacyRepairRevenueSplit CatalogEngineStore::splitLegacyRepairRevenue(const std::vector<RepairRecord>& repairs) const {
    if (repairs.empty()) return {};
    const std::shared_ptr<SqliteDatabase> db = open();
    if (legacyPartPricesUsable(*db)) {
        const PartPriceMap prices = loadLegacyPartPrices(*db);
        std::int64_t total = 0;
        std::int64_t parts = 0;
        std::int64_t explicitLabour = 0;
        std::int64_t implicitLabour = 0;
        for (const RepairRecord& repair : repairs) {
            const std::int64_t price = repair.price.kopecks();
            total = addKopecks(total, price);
            const std::int64_t idsCost = repairPartsCostKopecks(repair.parts_ids, prices);
            // An explicit parts amount wins over the price of the ids. The deduction below follows
            // the same choice, so parts and labour of one repair rest on the same figure.
            parts = addKopecks(parts, hasExplicitParts(repair) ? repair.parts_amount.kopecks() : idsCost);
            if (repair.amount_split_explicit) {
                const std::int64_t deduction =
                    repair.parts_amount.isPositive() ? repair.parts_amount.kopecks() : idsCost;
                explicitLabour = addKopecks(explicitLabour, repair.labor_amount.isPositive()
                                                                ? repair.labor_amount.kopecks()
                                                                : std::max<std::int64_t>(0, price - deduction));
            } else {
                // Parts dearer than the repair give a labour of 0, not a negative one.
                implicitLabour = addKopecks(implicitLabour, std::max<std::int64_t>(0, price - idsCost));
            }
        }
        // Once any explicit labour exists, service is the sum of the labours, each floored at 0.
        // Otherwise it is the total less all parts: prices 500 and 100 with parts 200 and 150 give
        // 600 - 350 = 250, although the single labours, 300 and 0, would add up to 300.
        const std::int64_t service =
            explicitLabour > 0 ? addKopecks(explicitLabour, implicitLabour) : std::max<std::int64_t>(0, total - parts);
        return {Money::fromKopecks(service), Money::fromKopecks(parts)};
    }
    Money service;
    Money parts;
    bool anyExplicit = false;
    for (const RepairRecord& repair : repairs) {
        if (!repair.amount_split_explicit) continue;
        anyExplicit = true;
        // An explicit split without labour gets the rest of the price: 1000 with parts of 300
        // gives 700.
        service += repair.labor_amount.isPositive() ? repair.labor_amount
                                                    : std::max(Money(), repair.price - repair.parts_amount);
        parts += repair.parts_amount;
    }
    const LegacyRepairRevenueSplit split{service, parts};
    return anyExplicit ? split : LegacyRepairRevenueSplit{};
}

// Decides which of the two ways splitLegacyRepairRevenue takes, so both columns must exist, not
// just the table.
bool legacyPartPricesUsable(SqliteDatabase& db) {
    return legacyTableExists(db, "parts_cache") && legacyColumnExists(db, "parts_cache", "id") &&
           legacyColumnExists(db, "parts_cache", "selling_price");
}

PartPriceMap loadLegacyPartPrices(SqliteDatabase& db) {
    PartPriceMap prices;
    if (!legacyPartPricesUsable(db)) return prices;
    // The two values of each row, without an object for the row.
    db.forEachStatementRow("SELECT id, selling_price FROM parts_cache", {}, [&prices](const SqliteStatement& row) {
        // Prices are stored in roubles and become Money here. If two rows read as the same id, the
        // later one replaces the earlier.
        prices[toIntLenient(row.columnValue(0))] = Money::fromRoubles(legacyNumber(row.columnValue(1)));
    });
    return prices;
}

Money legacyPartsCostFromIds(std::string_view partsIds, const PartPriceMap& prices) {
    return repairPartsCost(partsIds, prices);
}

// Null and anything else that is neither number nor text counts as 0, so an odd cell does not stop
// a sum.
double legacyNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return toDoubleLenient(value);
    return 0;
}

// `columns` must not exceed what the SELECT returns. The result has that many entries, all zero
// when no row matches. Each cell becomes Money before it is added, so the sums do not run in
// floating point.
std::vector<Money> sumLegacyMoneyColumns(SqliteDatabase& db, const std::string& sql,
                                         const std::vector<Json>& parameters, std::size_t columns) {
    std::vector<Money> sums(columns);
    db.forEachStatementRow(sql, parameters, [&sums](const SqliteStatement& row) {
        for (std::size_t column = 0; column < sums.size(); ++column)
            sums[column] += Money::fromRoubles(legacyNumber(row.columnValue(static_cast<int>(column))));
    });
    return sums;
}

bool advanceBelongsToPoint(const CashOperationRecord& advance, const std::map<std::int64_t, std::string>& employeeNames,
                           const std::map<std::int64_t, std::string>& employeePoints, std::string_view pointName) {
    return expenseBelongsToPoint(advance, employeeNames, employeePoints, pointName);
}

// The final word on a rental's period. The quick refusal in loadLegacyReportRentals has to agree
// with this rule, since the rows it refuses never get here.
bool rentalFallsInLegacyPeriod(const RentalRecord& rental, const LegacyReportPeriod& period) {
    return rentalInPeriod(rental, period);
}

bool repairFallsInLegacyPeriod(const RepairRecord& repair, const LegacyReportPeriod& period) {
    return repairInPeriod(repair, period);
}

bool isLegacyRepairPaid(const RepairRecord& repair) { return isPaidRepairStatus(repair); }

}  // namespace nurv
