#include "shop/goods/shop_sale_cache_rows.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "core/crypto/identifiers.h"

namespace nurv {

std::string randomUuidV4Text() { return generateUuidV4(); }

std::string newLocalPartRef(Instant now) { return makeLocalPendingId("part", now); }

Json incomeCacheRowOf(const CashIncomeRecord& income, const std::string& cachedAt) {
    Json row = legacyIncomeCacheRow(income).columns;
    row["cached_at"] = cachedAt;
    return row;
}

Json partsCacheRowOf(const PartStockRecord& part, const std::string& cachedAt) {
    Json row = legacyPartCacheRow(part).columns;
    row["cached_at"] = cachedAt;
    return row;
}

}  // namespace nurv
