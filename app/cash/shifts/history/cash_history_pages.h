#pragma once
// The cash screen's history pages: 50 cash operations (incomes and
// expenses) assembled from keyset pages with the rows read beyond a page
// carried over and one look-ahead row, under strict cursor checks; and 50
// cash shifts.

#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "cache/workspace/cash_history_load_more.h"
#include "cash/shifts/history/cash_history_keyset.h"
#include "core/base/instant.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr int kCashOperationPageSize = 50;

// Where the next operation page starts.
class CashOperationPageContinuation final : public CashPageCursorState {
public:
    std::optional<CashHistoryCursor> cursor;
    std::set<std::string> seen;
    std::vector<CachedEntityRecord> carry;
    bool exhausted = false;
};

class CashShiftPageCursor final : public CashPageCursorState {
public:
    CashHistoryCursor cursor;
};

struct CashOperationPageRows {
    CashOperationPage page;
    std::vector<CachedEntityRecord> rows;
};

struct CashShiftPageRows {
    CashShiftPage page;
    std::vector<CachedEntityRecord> rows;
};

// One keyset page of cash operations (entity type, cursor, dates, limit,
// point keys); loadCashHistoryPage over the store unless a test reads
// otherwise.
using CashHistoryPageReader = std::function<CashHistoryPage(const std::optional<CashHistoryCursor>&, const std::string&,
                                                            const std::string&, int, const std::set<std::string>&)>;

// `continuation` is a CashOperationPageContinuation or none; anything else
// starts afresh. From later than to: the period is swapped.
CashOperationPageRows loadCashOperationPage(EntityCacheStore& store, const std::optional<Instant>& from,
                                            const std::optional<Instant>& to, const std::optional<RentalPoint>& point,
                                            const std::map<std::string, RentalPoint>& pointMap,
                                            const CashPageCursor& continuation);
CashOperationPageRows loadCashOperationPage(EntityCacheStore& store, const CashHistoryPageReader& reader,
                                            const std::optional<Instant>& from, const std::optional<Instant>& to,
                                            const std::optional<RentalPoint>& point,
                                            const std::map<std::string, RentalPoint>& pointMap,
                                            const CashPageCursor& continuation);
CashShiftPageRows loadCashShiftPageRows(EntityCacheStore& store, const std::optional<Instant>& from,
                                        const std::optional<Instant>& to, const std::optional<RentalPoint>& point,
                                        const std::map<std::string, RentalPoint>& pointMap,
                                        const CashPageCursor& cursor);
CashShiftPage loadCashShiftPage(EntityCacheStore& store, const std::optional<Instant>& from,
                                const std::optional<Instant>& to, const std::optional<RentalPoint>& point,
                                const std::map<std::string, RentalPoint>& pointMap, const CashPageCursor& cursor);

}  // namespace nurv
