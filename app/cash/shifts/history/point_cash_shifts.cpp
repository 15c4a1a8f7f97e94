/*
 * Gathers the cached shift rows of a point and period into one list without repeated shifts. The
 * query entry resolves the point to its identifiers and tidies the date bounds, then passes both
 * to the page loop, which carries a cursor from page to page.
 */
#include "cash/shifts/history/point_cash_shifts.h"

#include "cash/shifts/history/cash_history_keyset.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace nurv {

std::vector<CachedEntityRecord> loadCashShiftHistoryPage(EntityCacheStore& store,
                                                         const std::set<std::string>& pointKeys,
                                                         const std::string& fromDate, const std::string& toDate,
                                                         std::optional<int> limit) {
    std::vector<CachedEntityRecord> rows;
    if (limit && *limit < 1) return rows;
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> usedCursors;
    std::optional<CashHistoryCursor> cursor;
    const auto full = [&] { return limit && rows.size() >= static_cast<std::size_t>(*limit); };
    while (!full()) {
        int pageSize = 500;
        // With a limit of 700 this asks for 500 rows and then 200; if repeats were dropped, a
        // further page asks for the shortfall.
        if (limit) pageSize = std::min(500, *limit - static_cast<int>(rows.size()));
        CashHistoryPage page = loadCashHistoryPage(store, "cash_shifts", cursor, fromDate, toDate, pageSize, pointKeys);
        for (CachedEntityRecord& row : page.rows) {
            if (full()) break;
            if (!ids.insert(row.entity_id).second) continue;
            rows.push_back(std::move(row));
        }
        if (!page.hasMore || full()) break;
        if (!page.nextCursor) throw StateError("Cash shift history returned an incomplete cursor");
        // All earlier cursor keys are kept, so a cycle over several pages is caught as well as an
        // immediate repeat; either would keep the loop running for ever.
        if (!usedCursors.insert(page.nextCursor->key()).second) {
            throw StateError("Cash shift history cursor did not advance");
        }
        cursor = page.nextCursor;
    }
    return rows;
}

std::vector<CachedEntityRecord> queryPointCashShifts(EntityCacheStore& store, std::string fromDate, std::string toDate,
                                                     const std::optional<RentalPoint>& point,
                                                     const std::map<std::string, RentalPoint>& pointMap) {
    const std::set<std::string> keys = pointIdentifiersForCashFilter(point, pointMap);
    // The loader takes an empty key set as all points, so without this return a point without
    // identifiers would show everyone's shifts.
    if (point && keys.empty()) return {};
    fromDate = trimText(fromDate);
    toDate = trimText(toDate);
    if (!fromDate.empty() && !toDate.empty() && fromDate > toDate) std::swap(fromDate, toDate);
    return loadCashShiftHistoryPage(store, keys, fromDate, toDate);
}

}  // namespace nurv
