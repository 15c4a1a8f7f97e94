#pragma once
// Keyset pages of the cash family of the entity cache (cash operations and
// cash shifts under both names of each type), newest business date first,
// per point key, merged; and the point keys and dates of a cash filter.

#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"

#include <QDate>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct CashHistoryCursor {
    std::string business_date;
    std::string timeline_at;
    std::int64_t revision = 1;
    std::string cached_at;
    std::string entity_type;
    std::string entity_id;

    // The six fields joined with NUL characters.
    std::string key() const;
};

struct CashHistoryPage {
    std::vector<CachedEntityRecord> rows;
    bool hasMore = false;
    std::optional<CashHistoryCursor> nextCursor;
};

// Entity type "cash_operations" or "cash_shifts" (either name; else the
// ArgumentError "Cash paging supports only cash operations and cash
// shifts."), rows after the cursor, limit clamped to 1..500; one query per
// point key (none: no point condition).
CashHistoryPage loadCashHistoryPage(EntityCacheStore& store, const std::string& entityType,
                                    const std::optional<CashHistoryCursor>& cursor, const std::string& fromDate,
                                    const std::string& toDate, int limit, const std::set<std::string>& pointKeys);

// The point's external id plus the keys of the cached points with that
// external id; empty without a point or an external id.
std::set<std::string> pointIdentifiersForCashFilter(const std::optional<RentalPoint>& point,
                                                    const std::map<std::string, RentalPoint>& pointMap);

// Year (four digits), month and day with two digits.
std::string formatIsoDatePadded(const QDate& date);
// The local date of the moment in that form; empty for none.
std::string cashFilterDateText(const std::optional<Instant>& at);

}  // namespace nurv
