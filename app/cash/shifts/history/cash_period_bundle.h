#pragma once
// What the cash screen shows for a period: the scoped cash data built from
// the rows of the first operation page and the first shift page, with both
// pages; and the cash incomes of the rentals on screen.

#include "cache/lists/cash_list_records.h"
#include "cash/shifts/history/cash_history_pages.h"
#include "cash/shifts/history/scoped_cash_data.h"

#include <QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct CashPeriodBundle {
    CashListBundle data;
    CashOperationPage operations;
    CashShiftPage shifts;
};

// Not applying the rejected server state again: the caller has.
QCoro::Task<CashPeriodBundle> loadCashPeriodBundle(ScopedCashSources sources, std::optional<std::int64_t> employeeId,
                                                   std::optional<Instant> from, std::optional<Instant> to,
                                                   std::optional<RentalPoint> point,
                                                   std::map<std::string, RentalPoint> pointMap);

// The income rows bound to one of the rentals (entity type "rental" or
// "rentals" in any case), one record per row; the point map is loaded from
// the cache when none is given.
std::vector<CashIncomeRecord> listRentalIncomeOperations(
    EntityCacheStore& store, const std::set<std::string>& rentalIds,
    const std::optional<std::map<std::string, RentalPoint>>& pointMap = std::nullopt);

}  // namespace nurv
