#pragma once
// Readers of the legacy backend's per-entity read caches for the report
// figures: schema probes, the date range of a period over the text date
// columns, the exclusion of deleted rentals, COUNT and SUM statements, the
// record lists of a point and period, the employee maps, the merge of a
// point's expenses with its advances, and the split of paid repair revenue
// into work and parts. Every reader only reads; a missing table gives an
// empty answer, a missing optional column drops its condition, and database
// errors reach the caller. Table and column names reach SQL only from the
// constants of the callers (anything else is refused); values are bound.

#include "cache/legacy/legacy_report_rules.h"
#include "cache/legacy/report_period.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "core/text/money_format.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Work (service) and parts revenue of paid repairs.
struct LegacyRepairRevenueSplit {
    Money service;
    Money parts;
    bool operator==(const LegacyRepairRevenueSplit&) const = default;
};

// Of the point's rentals that are neither cancelled nor deleted: those of
// the period, the number of each client key (reportRentalClientKey;
// rentals without one left out), the active ones and the active ones whose
// end is before now.
struct LegacyReportRentals {
    std::vector<RentalRecord> in_period;
    std::map<std::string, std::int64_t> rows_per_client;
    std::int64_t active = 0;
    std::int64_t late = 0;
};

// The period's expenses of all points, and of one point among them.
struct LegacyPeriodExpenses {
    std::vector<CashOperationRecord> all;
    std::vector<CashOperationRecord> at_point;
};

// The candidate date columns of the cache tables, in order.
const std::vector<std::string>& legacyCashDateColumns();   // income_cache, expense_cache
const std::vector<std::string>& legacyShiftDateColumns();  // shifts_cache

bool legacyTableExists(SqliteDatabase& db, std::string_view table);
bool legacyColumnExists(SqliteDatabase& db, std::string_view table, std::string_view column);

// COALESCE-ready list "NULLIF(a.date, ''), NULLIF(a.cached_at, '')" of the
// candidates present in the table; empty when none is.
std::string legacyDateColumnExpression(std::string_view alias, const std::vector<std::string>& candidates,
                                       SqliteDatabase& db, std::string_view table);

// Appends the from/to day conditions of the period (first ten characters of
// the first non-empty candidate compared as text) and their day keys.
void addLegacyDateRangeConditions(std::vector<Json>& parameters, const std::vector<std::string>& candidates,
                                  SqliteDatabase& db, const LegacyReportPeriod& period, std::string_view table,
                                  std::vector<std::string>& conditions, std::string_view alias = {});

// The conditions that leave deleted rental_cache rows out.
void addLegacyRentalDeletionExclusion(SqliteDatabase& db, std::vector<std::string>& conditions);

// The conditions joined with " AND ".
std::string joinLegacyConditions(const std::vector<std::string>& conditions);

// A first-row count read leniently; 0 without a row.
std::int64_t legacyLenientCount(const std::optional<Json>& row, const char* column);

// The store of the legacy report readers over the main database.
class CatalogEngineStore {
public:
    explicit CatalogEngineStore(MainDatabase& database) : database_(database) {}
    MainDatabase& database() const { return database_; }
    std::shared_ptr<SqliteDatabase> open() const { return database_.open(); }

    std::int64_t countLegacyRows(std::string_view table, const std::string& condition,
                                 const std::vector<Json>& parameters) const;
    Money sumLegacyAmount(std::string_view table, const std::vector<std::string>& conditions,
                          const std::vector<Json>& parameters) const;

    std::vector<CashIncomeRecord> listLegacyPeriodIncomes(std::string_view pointName,
                                                          const LegacyReportPeriod& period) const;
    std::vector<CashOperationRecord> listLegacyPeriodExpenses(std::string_view pointName,
                                                              const LegacyReportPeriod& period) const;
    // The period's expenses of all points, and of the point those that
    // listLegacyPeriodExpenses gives for it, in their order, in one read.
    LegacyPeriodExpenses listLegacyPeriodExpensesOfPoint(std::string_view pointName,
                                                         const LegacyReportPeriod& period) const;
    std::vector<RepairRecord> loadLegacyReportRepairs(std::string_view pointName) const;
    std::vector<RentalRecord> loadLegacyPeriodRentals(std::string_view pointName,
                                                      const LegacyReportPeriod& period) const;
    // The same rows with only the named columns read (those the table has);
    // the record's other fields keep their defaults.
    std::vector<RentalRecord> loadLegacyPeriodRentals(std::string_view pointName, const LegacyReportPeriod& period,
                                                      const std::vector<std::string>& columns) const;

    // The rentals of the point and period with the columns of the report
    // figures, and the counts, in one read; `now` is local ISO-8601 text
    // without a zone, compared as text with the end times. A missing table
    // or status or end_time column fails.
    LegacyReportRentals loadLegacyReportRentals(std::string_view pointName, const LegacyReportPeriod& period,
                                                const std::string& now) const;

    std::map<std::int64_t, std::string> loadLegacyEmployeeNameMap() const;
    std::map<std::int64_t, std::string> loadEmployeePointNames() const;

    // The point's expenses that are no advances, then the advances of all
    // points that belong to the point; all-point expenses unchanged without
    // a point.
    std::vector<CashOperationRecord> mergePointAdvances(const std::vector<CashOperationRecord>& allPointExpenses,
                                                        const std::map<std::int64_t, std::string>& employeeNames,
                                                        const std::vector<CashOperationRecord>& pointExpenses,
                                                        std::string_view pointName) const;

    LegacyRepairRevenueSplit splitLegacyRepairRevenue(const std::vector<RepairRecord>& paidRepairs) const;

private:
    MainDatabase& database_;
};

// Selling price by part id; empty unless parts_cache has id and
// selling_price.
PartPriceMap loadLegacyPartPrices(SqliteDatabase& db);

// Whether parts_cache has both id and selling_price.
bool legacyPartPricesUsable(SqliteDatabase& db);

// Count of each id in the text times its price (0 for unknown ids):
// repairPartsCost.
Money legacyPartsCostFromIds(std::string_view partsIds, const PartPriceMap& prices);

// The first `columns` columns of the rows of `sql`, each summed in whole
// kopecks: every row's value read as an amount (a number, or a text with
// its decimal comma; null and anything else count 0), so that 0,1 + 0,2 is
// 0,30 and the one rounding happens where the sum is shown.
std::vector<Money> sumLegacyMoneyColumns(SqliteDatabase& db, const std::string& sql,
                                         const std::vector<Json>& parameters, std::size_t columns);
// A number of a legacy row (an amount or a quantity): a number directly; a
// text with its decimal comma as a point; else 0.
double legacyNumber(const Json& value);

// Whether an advance counts for the point (see expenseBelongsToPoint).
bool advanceBelongsToPoint(const CashOperationRecord& advance, const std::map<std::int64_t, std::string>& employeeNames,
                           const std::map<std::int64_t, std::string>& employeePoints, std::string_view pointName);

// The rental and repair period rules of the legacy figures.
bool rentalFallsInLegacyPeriod(const RentalRecord& rental, const LegacyReportPeriod& period);
bool repairFallsInLegacyPeriod(const RepairRecord& repair, const LegacyReportPeriod& period);
bool isLegacyRepairPaid(const RepairRecord& repair);

}  // namespace nurv
