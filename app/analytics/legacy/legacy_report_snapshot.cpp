/*
 * Computes the report figures of one point and period from the legacy cache tables and returns
 * them as one ReportSnapshot. Simple counts and stock figures come straight from SQL, while
 * rentals, repairs, incomes and expenses are loaded as records and folded here. SQL text and bound
 * values travel together in a Statement: the point condition is built first, then copied and
 * extended with date or payment conditions. The repair lists feed later steps, since the revenue
 * split, the held prepayments and the staff pay all work from them.
 */
#include "analytics/legacy/legacy_report_snapshot.h"

#include "analytics/legacy/legacy_staff_pay.h"
#include "analytics/reports/report_money_figures.h"
#include "analytics/reports/report_snapshot_aggregation.h"
#include "cache/legacy/legacy_report_rows.h"
#include "cache/legacy/legacy_report_sql.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/record_predicates.h"
#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/words/payment_type.h"
#include "core/words/word_key.h"

#include <cmath>
#include <map>
#include <set>

namespace nurv {

namespace {

// Three spellings for one payment type: the English word, the Russian word, and the Russian word's
// UTF-8 bytes read as CP1251. Rows whose text was stored in that garbled form match only through
// the third.
std::vector<std::string> withDoubleEncoded(const char* english, const char* russian) {
    return {english, russian, misdecodeUtf8AsCp1251(russian)};
}

// Point and further conditions joined for a statement's WHERE.
struct Statement {
    // Values are bound by position, so the n-th placeholder in the conditions must belong to the
    // n-th parameter. Whoever appends a condition with a placeholder has to append its value in
    // the same step.
    std::vector<std::string> conditions;
    std::vector<Json> parameters;

    void add(std::string condition) { conditions.push_back(std::move(condition)); }
    void add(const SqlCondition& condition) {
        conditions.push_back(condition.sql);
        parameters.insert(parameters.end(), condition.arguments.begin(), condition.arguments.end());
    }
    // An empty name adds no condition, which makes the statement cover all points.
    void addPoint(const std::string& pointName) {
        if (pointName.empty()) return;
        conditions.emplace_back("point_name = ?");
        parameters.emplace_back(pointName);
    }
    // Begins with a space so that it can be appended directly to a table name. Without conditions
    // it is empty, because a bare WHERE would not parse.
    std::string where() const {
        return conditions.empty() ? std::string() : " WHERE " + joinLegacyConditions(conditions);
    }
};

// countLegacyRows is given the bare condition without the WHERE keyword, so this joins the
// conditions itself instead of calling where().
std::int64_t countRows(const CatalogEngineStore& store, const char* table, const Statement& statement) {
    return store.countLegacyRows(table, joinLegacyConditions(statement.conditions), statement.parameters);
}

// Sums of the records' amounts and prices, in whole kopecks.
Money sumAmounts(const auto& records, auto keep) {
    Money sum;
    for (const auto& record : records) {
        if (keep(record)) sum += record.amount;
    }
    return sum;
}

// The stock's retail value: each row's price in kopecks times its quantity
// (a whole quantity exactly; a fractional one rounded on the row).
Money partsRetailValue(SqliteDatabase& db, const std::string& where, const std::vector<Json>& parameters) {
    // Summed in whole kopecks so that no floating error builds up over the rows. A price of 10.50
    // with quantity 3 adds 1050 * 3 = 3150 kopecks; with quantity 0.5 it adds 5.25 roubles, that
    // is 525 kopecks.
    std::int64_t kopecks = 0;
    db.forEachStatementRow(
        "SELECT quantity, selling_price FROM parts_cache" + where, parameters, [&kopecks](const SqliteStatement& row) {
            const double quantity = legacyNumber(row.columnValue(0));
            const Money unit = Money::fromRoubles(legacyNumber(row.columnValue(1)));
            // The bound of 1e15 keeps the cast to a 64-bit integer in range and stays where a
            // double still holds whole numbers exactly.
            const bool whole = std::isfinite(quantity) && std::abs(quantity) < 1e15 && quantity == std::trunc(quantity);
            // A fractional quantity is no count: the unit's roubles times it,
            // read to the kopeck once.
            kopecks = addKopecks(kopecks, whole ? multiplyKopecks(unit.kopecks(), static_cast<std::int64_t>(quantity))
                                                : Money::fromRoubles(quantity * unit.roubles()).kopecks());
        });
    return Money::fromKopecks(kopecks);
}

// The clients of the period's rentals with more than one rental in all.
std::int64_t countRepeatClients(const std::map<std::string, std::int64_t>& rentalsPerClient,
                                const std::vector<RentalRecord>& periodRentals) {
    // A set, so a client with several rentals in the period counts once. A client with one rental
    // in the period and four outside it counts too, since the test looks at the number over all
    // rentals. Rentals without a client key have no entry in the map and drop out at the lookup.
    std::set<std::string> clients;
    for (const RentalRecord& rental : periodRentals) {
        const std::string key = reportRentalClientKey(rental);
        if (const auto found = rentalsPerClient.find(key); found != rentalsPerClient.end() && found->second > 1)
            clients.insert(key);
    }
    return static_cast<std::int64_t>(clients.size());
}

// Current local time as ISO-8601 text without a zone designator.
std::string localTimeText(const Clock& clock) {
    std::string text = clock.now().toLocal().toIso8601();
    // The result is compared as text with the stored end times. A trailing Z would make it sort
    // after the same time written without one.
    if (!text.empty() && text.back() == 'Z') text.pop_back();
    return text;
}

}  // namespace

const std::vector<std::string>& legacyCashPaymentWords() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<std::string> words = withDoubleEncoded("cash", "Наличные");
    return words;
}

const std::vector<std::string>& legacyCardPaymentWords() {
    static const std::vector<std::string> words = withDoubleEncoded("card", "Карта");
    return words;
}

const std::vector<std::string>& legacyTransferPaymentWords() {
    static const std::vector<std::string> words = withDoubleEncoded("transfer", "Перевод");
    return words;
}

SqlCondition legacyPaymentTypeCondition(const std::vector<std::string>& words) { return paymentTypeOrFilter(words); }

std::string legacyPeriodTitle(const LegacyReportPeriod& period, const Clock& clock) {
    return reportPeriodLabel(period, clock);
}

std::string latestLegacyCacheTime(const CatalogEngineStore& store) {
    const std::shared_ptr<SqliteDatabase> db = store.open();
    std::vector<std::string> parts;
    for (const char* table : {"clients", "inventory_cache", "rental_cache", "repair_cache", "parts_cache",
                              "income_cache", "expense_cache", "shifts_cache"}) {
        // A table name cannot be a bound parameter, so it is joined in from the fixed list above.
        // The tables are not probed first: each must exist and have cached_at. An empty table
        // yields a NULL, which the outer MAX ignores.
        parts.push_back(std::string("SELECT MAX(cached_at) AS cached_at FROM ") + table);
    }
    // The latest of each table's latest: no copy of every row's time stamp.
    const Json value =
        db->queryValue("SELECT MAX(cached_at) AS cached_at FROM (" + joinTexts(parts, " UNION ALL ") + ")");
    return value.is_null() ? std::string() : jsonTextForm(value);
}

ReportSnapshot buildLegacyReportSnapshot(const CatalogEngineStore& store, std::optional<Instant> from,
                                         std::optional<Instant> to, std::string_view pointNameIn, const Clock& clock) {
    const std::shared_ptr<SqliteDatabase> db = store.open();
    // Trimmed before any use, so a name of blanks alone means all points.
    const std::string pointName = trimText(pointNameIn);
    const LegacyReportPeriod period(from, to);
    // The period tests of the rows read the local zone once.
    const LoadedReportZone zone;

    // The base for the statements below. They copy it, so the date conditions they add never reach
    // the inventory and parts queries, which have no period.
    Statement point;
    point.addPoint(pointName);

    // Free and busy split the rows between them: a missing or empty status is free, and whatever
    // is not free is busy. Repair is a part of busy, so a row with status 'repair' adds one to
    // both. Over no rows COUNT gives 0 but SUM gives NULL, hence the lenient reading further down.
    const std::optional<Json> inventory = db->queryOne(
        "SELECT COUNT(*) AS total,"
        " SUM(CASE WHEN COALESCE(status, 'free') IN ('free', 'available', '') THEN 1 ELSE 0 END) AS free,"
        " SUM(CASE WHEN COALESCE(status, '') NOT IN ('free', 'available', '') THEN 1 ELSE 0 END) AS busy,"
        " SUM(CASE WHEN lower(COALESCE(status, '')) IN ('repair', 'maintenance', 'service', 'broken') OR"
        " COALESCE(status, '') LIKE '%ремонт%' THEN 1 ELSE 0 END) AS repair FROM inventory_cache" +
            point.where(),
        point.parameters);
    // A missing quantity counts as 0 and so as low; a quantity of 1 is low, 2 is not.
    const std::optional<Json> parts = db->queryOne(
        "SELECT COUNT(*) AS total, SUM(CASE WHEN COALESCE(quantity, 0) <= 1 THEN 1 ELSE 0 END) AS low"
        " FROM parts_cache" +
            point.where(),
        point.parameters);
    // Copied with the point's parameter already in place; the day keys follow it, in the order of
    // their conditions.
    Statement shiftCash = point;
    addLegacyDateRangeConditions(shiftCash.parameters, legacyShiftDateColumns(), *db, period, "shifts_cache",
                                 shiftCash.conditions);
    // One pass for all three sums. They come back in the order of the SELECT list, which the
    // indexes 0, 1 and 2 near the end rely on.
    const std::vector<Money> shiftCashSums =
        sumLegacyMoneyColumns(*db, "SELECT cash_start, cash_expected, cash_end FROM shifts_cache" + shiftCash.where(),
                              shiftCash.parameters, 3);

    // Has no date condition: it counts the shifts active now, whatever the period.
    Statement activeShifts;
    activeShifts.addPoint(pointName);
    activeShifts.add("lower(COALESCE(status, '')) = 'active'");

    ReportSnapshot snapshot;
    snapshot.point_name = pointName;
    snapshot.period_title = legacyPeriodTitle(period, clock);
    snapshot.date_from = period.from;
    snapshot.date_to = period.to;
    // Clients, and the outbox counts below, are taken over all points even when a point is given.
    snapshot.clients_total = legacyLenientCount(db->queryOne("SELECT COUNT(*) AS count FROM clients"), "count");
    snapshot.inventory_total = legacyLenientCount(inventory, "total");
    snapshot.inventory_free = legacyLenientCount(inventory, "free");
    snapshot.inventory_busy = legacyLenientCount(inventory, "busy");
    snapshot.inventory_repair = legacyLenientCount(inventory, "repair");
    snapshot.active_shifts = countRows(store, "shifts_cache", activeShifts);
    snapshot.pending_operations = store.countLegacyRows("outbox_operations", "status = 'Pending'", {});
    snapshot.failed_operations = store.countLegacyRows("outbox_operations", "status = 'Failed'", {});
    snapshot.pending_photos = store.countLegacyRows("client_photo_outbox", "status = 'Pending'", {});

    // One read of the point's rentals: the period's as records, every one as
    // its client's count (which the repeat clients need) and as active and
    // late.
    const LegacyReportRentals rentals = store.loadLegacyReportRentals(pointName, period, localTimeText(clock));
    const std::vector<RentalRecord>& inPeriod = rentals.in_period;
    // These two cover all of the point's rentals that are neither cancelled nor deleted, while
    // rental_count and the loop below see only those of the period. Active rentals can therefore
    // exceed the rental count.
    snapshot.active_rentals = rentals.active;
    snapshot.late_rentals = rentals.late;
    snapshot.rental_count = static_cast<std::int64_t>(inPeriod.size());
    // The three tests are independent, so one rental can raise more than one counter.
    for (const RentalRecord& rental : inPeriod) {
        if (rental.has_card) ++snapshot.loyalty_rental_count;
        if (isNightTariff(rental)) ++snapshot.night_rental_bikes;
        if (isDailyTariff(rental)) ++snapshot.daily_rental_bikes;
    }
    snapshot.repeat_rental_client_count = countRepeatClients(rentals.rows_per_client, inPeriod);
    snapshot.rental_revenue = sumRentalPrice(inPeriod);

    // Loaded without a period, because open and overdue repairs, and the keys of paid repairs,
    // must also take in repairs from outside it.
    const std::vector<RepairRecord> repairs = store.loadLegacyReportRepairs(pointName);
    std::vector<RepairRecord> periodRepairs;
    std::vector<RepairRecord> paidRepairs;
    std::vector<RepairRecord> unpaidRepairs;
    for (const RepairRecord& repair : repairs) {
        // Must stay before the period test: an open repair counts even if it falls outside the
        // period.
        if (isRepairOrderOpen(repair)) ++snapshot.open_repairs;
        if (!repairFallsInLegacyPeriod(repair, period)) continue;
        periodRepairs.push_back(repair);
        (isLegacyRepairPaid(repair) ? paidRepairs : unpaidRepairs).push_back(repair);
    }
    snapshot.repair_count = static_cast<std::int64_t>(periodRepairs.size());
    snapshot.paid_repair_count = static_cast<std::int64_t>(paidRepairs.size());
    // Overdue is judged over all of the point's repairs against the current time, the average
    // hours only over those of the period.
    snapshot.overdue_repair_count = countOverdueRepairs(repairs, clock.now());
    snapshot.average_repair_hours = averageRepairHours(periodRepairs);
    snapshot.repair_paid = sumRepairPrices(paidRepairs);
    snapshot.repair_unpaid = sumRepairPrices(unpaidRepairs);
    const std::vector<CashIncomeRecord> incomes = store.listLegacyPeriodIncomes(pointName, period);
    // The paid repairs' shares and, as in the main report, the money taken
    // on repairs not paid (their prepayments).
    std::set<std::string> paidRepairKeys;
    // Goes over all repairs, not just paidRepairs. An income of this period may belong to a repair
    // that is paid but falls in another period; with keys from this period alone it would be taken
    // for money held on an unpaid repair.
    for (const RepairRecord& repair : repairs) {
        if (!isLegacyRepairPaid(repair)) continue;
        for (std::string& key : repairEntityKeys(repair)) paidRepairKeys.insert(std::move(key));
    }
    std::vector<CashIncomeRecord> heldIncomes;
    for (const CashIncomeRecord& income : incomes) {
        if (isHeldRepairIncome(income, paidRepairKeys)) heldIncomes.push_back(income);
    }
    const LegacyRepairRevenueSplit split = store.splitLegacyRepairRevenue(paidRepairs);
    // The legacy store's selling prices, each read to the kopeck.
    const RepairRevenueSplit held = heldIncomes.empty()
                                        ? RepairRevenueSplit{}
                                        : splitHeldRepairMoney(heldIncomes, repairs, loadLegacyPartPrices(*db));
    // With 1000 for work and 400 for parts from the paid repairs, and 200 for work held on unpaid
    // ones, the snapshot shows 1200 and 400.
    snapshot.repair_service_paid = split.service + held.service;
    snapshot.repair_parts_paid = split.parts + held.parts;

    // The folds overlap: a part sale also counts in income_total unless it is a deposit operation.
    // The cash total repeats the deposit test, so its rows are always a subset of those in
    // income_total.
    snapshot.part_sales = sumAmounts(incomes, [](const CashIncomeRecord& i) { return isPartSale(i); });
    snapshot.shop_bike_sales = sumAmounts(incomes, [](const CashIncomeRecord& i) { return isShopBikeSale(i); });
    snapshot.income_total = sumAmounts(incomes, [](const CashIncomeRecord& i) { return !isDepositOperation(i); });
    snapshot.cash_income_total =
        sumAmounts(incomes, [](const CashIncomeRecord& i) { return !isDepositOperation(i) && isCashIncome(i); });
    snapshot.parts_total = legacyLenientCount(parts, "total");
    snapshot.parts_low = legacyLenientCount(parts, "low");
    // The whole stock as it stands, limited by point but not by period.
    snapshot.parts_retail_value = partsRetailValue(*db, point.where(), point.parameters);

    const std::map<std::int64_t, std::string> employeeNames = store.loadLegacyEmployeeNameMap();
    // Used only when expense_cache has no category column; the record lists apply the period
    // themselves.
    Statement cashScope = point;
    addLegacyDateRangeConditions(cashScope.parameters, legacyCashDateColumns(), *db, period, "expense_cache",
                                 cashScope.conditions);
    // Without a category the rows are only summed in SQL. The encashment and advance figures then
    // keep their defaults.
    if (legacyColumnExists(*db, "expense_cache", "category")) {
        std::vector<CashOperationRecord> expenses;
        if (pointName.empty()) {
            expenses = store.listLegacyPeriodExpenses(pointName, period);
        } else {
            // Expenses of all points are needed here because an advance may be recorded at one
            // point and belong to another. The merge takes the point's own expenses without their
            // advances, then adds the advances that belong to the point, so none is counted twice.
            const LegacyPeriodExpenses read = store.listLegacyPeriodExpensesOfPoint(pointName, period);
            expenses = store.mergePointAdvances(read.all, employeeNames, read.at_point, pointName);
        }
        std::vector<CashOperationRecord> advances;
        for (const CashOperationRecord& expense : expenses) {
            if (isAdvanceExpense(expense)) advances.push_back(expense);
        }
        snapshot.expense_total =
            sumAmounts(expenses, [](const CashOperationRecord& e) { return isOrdinaryExpense(e); });
        // Tests the payment type alone, so advances and encashments paid in cash are included,
        // although expense_total takes only ordinary expenses.
        snapshot.cash_expense_total = sumAmounts(
            expenses, [](const CashOperationRecord& e) { return classifyPaymentType(e.payment_type) == "cash"; });
        snapshot.encashment_total =
            sumAmounts(expenses, [](const CashOperationRecord& e) { return isEncashmentOperation(e); });
        snapshot.payroll_advance_total = sumAmounts(advances, [](const CashOperationRecord&) { return true; });
        snapshot.payroll_advance_lines = buildPayrollAdvanceLines(advances, employeeNames);
    } else {
        snapshot.expense_total = store.sumLegacyAmount("expense_cache", cashScope.conditions, cashScope.parameters);
        // A copy, so the payment condition narrows the cash sum only. Its words are bound last,
        // matching its place at the end of the conditions.
        Statement cash = cashScope;
        cash.add(legacyPaymentTypeCondition(legacyCashPaymentWords()));
        snapshot.cash_expense_total = store.sumLegacyAmount("expense_cache", cash.conditions, cash.parameters);
    }

    // Built anew instead of reusing cashScope, because the date columns are looked up per table
    // and may differ between expense_cache and income_cache.
    Statement incomeScope = point;
    addLegacyDateRangeConditions(incomeScope.parameters, legacyCashDateColumns(), *db, period, "income_cache",
                                 incomeScope.conditions);
    // The card and the transfer incomes in one pass over the table.
    const SqlCondition cardTest = legacyPaymentTypeCondition(legacyCardPaymentWords());
    const SqlCondition transferTest = legacyPaymentTypeCondition(legacyTransferPaymentWords());
    // The order follows the placeholders in the text: the two CASE tests stand in the SELECT list,
    // ahead of the WHERE. So the card words come first, then the transfer words, then the point
    // name and the day keys. Any other order would bind values to the wrong tests without an SQL
    // error.
    std::vector<Json> paidByParameters = cardTest.arguments;
    paidByParameters.insert(paidByParameters.end(), transferTest.arguments.begin(), transferTest.arguments.end());
    paidByParameters.insert(paidByParameters.end(), incomeScope.parameters.begin(), incomeScope.parameters.end());
    // A CASE without ELSE gives NULL, which counts as 0. A card income of 500 adds 500 to the
    // first sum and nothing to the second.
    const std::vector<Money> paidBy = sumLegacyMoneyColumns(
        *db,
        "SELECT CASE WHEN " + cardTest.sql + " THEN amount END AS card, CASE WHEN " + transferTest.sql +
            " THEN amount END AS transfer FROM income_cache" + incomeScope.where(),
        paidByParameters, 2);
    snapshot.card_income_total = paidBy[0];
    snapshot.transfer_income_total = paidBy[1];

    snapshot.shift_cash_start = shiftCashSums[0];
    snapshot.shift_cash_expected = shiftCashSums[1];
    snapshot.shift_cash_end = shiftCashSums[2];
    // Receives the period's paid repairs chosen above, the same list that repair_paid is summed
    // from.
    snapshot.shift_salary_accrued = legacyAccruedStaffPay(store, pointName, period, paidRepairs, clock);
    snapshot.last_cache_at = latestLegacyCacheTime(store);
    return snapshot;
}

}  // namespace nurv
