#pragma once
// The legacy read caches of the cash register (income_cache, expense_cache,
// expense_categories_cache, shifts_cache): their snapshot import and the
// cash lists of a point.

#include "cache/legacy/snapshot/legacy_table_import.h"
#include "cache/lists/cash_list_records.h"
#include "cache/records/shift_record.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class LegacyCashCache {
public:
    LegacyCashCache(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Refreshes the four cash caches from one snapshot request, in one
    // transaction; a missing table counts as empty. Returns the number of
    // object entries read over the four tables.
    QCoro::Task<int> importLegacyCashTables();

    // Every cached shift, newest date first.
    std::vector<EmployeeShiftRecord> listLegacyShifts();
    // The incomes, expenses, categories (encashment left out) and shifts of
    // the point with their totals and the active shift of the employee.
    CashListBundle loadLegacyCashLists(const std::string& pointName, std::optional<std::int64_t> employeeId);

private:
    LegacyCacheContext context_;
};

}  // namespace nurv
