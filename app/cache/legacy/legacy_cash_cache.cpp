/*
 * Refreshes the four cash caches from one snapshot answer and builds the cash lists of a point
 * from them. The import parses incomes, expenses and shifts before it opens the database, then
 * clears and refills all four tables in one transaction, taking account of rows with pending
 * operations. Reading back fills the lists first, since the totals and the current shift are
 * worked out from them.
 */
#include "cache/legacy/legacy_cash_cache.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/lists/cash_totals.h"
#include "cache/records/named_item.h"
#include "cache/records/server_rows/server_cash_rows.h"
#include "cache/records/server_rows/snapshot_table_rows.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"

namespace nurv {

namespace {

constexpr std::int64_t kCashListLimit = 10000;
constexpr std::int64_t kExpenseCategoryLimit = 300;

// Turns one table of the answer into a prepared write without touching the database. The shared
// Record type ties the parser to the matching row builder. The row count is added to `objects`, so
// successive calls build up one total; mayBeCut comes from a separate entry count, which need not
// equal the number of rows.
template <typename Record>
LegacyTableWrite cashTableWrite(const Json& answer, const std::string& table, LegacyCacheTable cache,
                                LegacyReferenceColumn column, Record (*parse)(const Json&),
                                LegacyCacheRow (*toRow)(const Record&), std::size_t& objects) {
    LegacyTableWrite write;
    write.table = cache;
    write.referenceColumn = column;
    write.mayBeCut = legacySnapshotMayBeCut(snapshotTableEntryCount(answer, table));
    const std::vector<Json> rows = snapshotTableRowsOrEmpty(answer, table);
    objects += rows.size();
    for (const Json& row : rows) write.rows.push_back(toRow(parse(row)));
    return write;
}

}  // namespace

LegacyCashCache::LegacyCashCache(MainDatabase& database, LegacyApiClient& api, Clock& clock)
    : context_{&database, &api, &clock} {}

QCoro::Task<int> LegacyCashCache::importLegacyCashTables() {
    std::vector<std::string> tables{"income", "expense", "expense_categories", "shifts"};
    // One request covers all four tables, so they come from the same answer.
    const Json answer = co_await context_.api->fetchLegacyOfflineSnapshot(kLegacySnapshotTableLimit, std::move(tables));
    std::size_t objects = 0;
    const LegacyTableWrite incomes =
        cashTableWrite(answer, "income", LegacyCacheTable::income, LegacyReferenceColumn::localIncomeId,
                       &parseIncomeRow, &legacyIncomeCacheRow, objects);
    const LegacyTableWrite expenses =
        cashTableWrite(answer, "expense", LegacyCacheTable::expense, LegacyReferenceColumn::localExpenseId,
                       &parseExpenseRow, &legacyExpenseCacheRow, objects);
    // Categories have no reference column and no scan for pending rows, so they are handled here
    // by hand and not through cashTableWrite.
    const std::vector<Json> categories = snapshotTableRowsOrEmpty(answer, "expense_categories");
    const bool categoriesMayBeCut = legacySnapshotMayBeCut(snapshotTableEntryCount(answer, "expense_categories"));
    objects += categories.size();
    const LegacyTableWrite shifts =
        cashTableWrite(answer, "shifts", LegacyCacheTable::shifts, LegacyReferenceColumn::localShiftId, &parseShiftRow,
                       &legacyShiftCacheRow, objects);

    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    const std::string cachedAt = legacyImportTimestamp(*context_.clock);
    // Clearing and refilling belong together: split up, a failure between them would leave the
    // tables emptied. A parser that throws does so before this point, with the caches untouched.
    db->transaction([&] {
        // The scans come first because both the clearing and the writing of a table need its
        // pending rows.
        const PendingLegacyRows pendingIncomes = scanPendingLegacyRows(*db, "income");
        const PendingLegacyRows pendingExpenses = scanPendingLegacyRows(*db, "expense");
        const PendingLegacyRows pendingShifts = scanPendingLegacyRows(*db, "shifts");
        clearLegacyTableForImport(*db, incomes, pendingIncomes);
        // A cut answer proves nothing about the categories it lacks, so the old rows then stay and
        // the new ones are written over them.
        if (!categoriesMayBeCut) db->execute("DELETE FROM expense_categories_cache");
        clearLegacyTableForImport(*db, expenses, pendingExpenses);
        clearLegacyTableForImport(*db, shifts, pendingShifts);
        writeLegacyRowsKeepingPending(*db, incomes, pendingIncomes, cachedAt);
        writeLegacyRowsKeepingPending(*db, expenses, pendingExpenses, cachedAt);
        for (const Json& entry : categories) {
            const std::int64_t id = coerceToIntegerOrZero(entry.value("id", Json()));
            const std::string text = jsonTextForm(entry.value("name", Json()));
            // A skipped category was already counted: of three entries, one with id 0, two are
            // stored and three are returned in the total.
            if (id < 1 || isBlank(text)) continue;
            // REPLACE matters when the table was not cleared above: a row that clashes with a
            // stored one on a unique column takes its place instead of failing.
            db->execute("INSERT OR REPLACE INTO expense_categories_cache (id, name, cached_at) VALUES (?, ?, ?)",
                        {id, text, cachedAt});
        }
        writeLegacyRowsKeepingPending(*db, shifts, pendingShifts, cachedAt);
    });
    co_return static_cast<int>(objects);
}

std::vector<EmployeeShiftRecord> LegacyCashCache::listLegacyShifts() {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::shifts, std::nullopt, "date DESC, id DESC", kCashListLimit),
        &parseEmployeeShiftRow);
}

CashListBundle LegacyCashCache::loadLegacyCashLists(const std::string& pointName,
                                                    std::optional<std::int64_t> employeeId) {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    const std::optional<std::string> point = legacyPointFilter(pointName);
    CashListBundle bundle;
    bundle.incomes = readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::income, point, "date DESC, id DESC", kCashListLimit),
        &cashIncomeRecordFromRow);
    bundle.expenses = readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::expense, point, "date DESC, id DESC", kCashListLimit),
        &cashOperationRecordFromRow);
    // The loop runs over a temporary list that lives until the loop ends, so its items can be
    // moved out. The limit applies before the filter, so leaving out a category does not bring in
    // another one from beyond the limit.
    for (NamedItem& category :
         readLegacyRecords(readLegacyCacheRows(*db, LegacyCacheTable::expenseCategories, std::nullopt,
                                               "name ASC, id ASC", kExpenseCategoryLimit),
                           &namedItemFromRow)) {
        if (isOrdinaryExpenseCategory(category)) bundle.expense_categories.push_back(std::move(category));
    }
    bundle.shifts = readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::shifts, point, "date DESC, id DESC", kCashListLimit),
        &parseEmployeeShiftRow);
    // The totals cover exactly the lists read above, and so follow the same point filter and row
    // limit. Expenses go first, then incomes.
    const CashTotals totals = computeCashTotals(bundle.expenses, bundle.incomes);
    setCashBundleTotals(bundle, totals);
    // Only the shifts loaded above are searched: with a point given, an employee's shift at
    // another point is not found. The shifts must therefore be filled in before this line.
    bundle.current_shift = findActiveShift(bundle.shifts, employeeId);
    return bundle;
}

}  // namespace nurv
