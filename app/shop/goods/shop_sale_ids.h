#pragma once
// The identifiers a shop sale makes on the spot (a random operation id, a
// local part reference) and the income_cache and parts_cache rows of the
// legacy sale path.

#include "cache/records/income_record.h"
#include "cache/records/part_stock_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <string>

namespace nurv {

// A random version-4 UUID from the secure source, lower-case hex 8-4-4-4-12.
std::string randomUuidV4Text();
// "vantle_part_" + epoch milliseconds + "_" + 8 random lower-case hex digits.
std::string newLocalPartRef(Instant now);

// The income_cache columns of the income with cached_at.
Json incomeCacheRowOf(const CashIncomeRecord& income, const std::string& cachedAt);
// The parts_cache columns of the part with cached_at.
Json partsCacheRowOf(const PartStockRecord& part, const std::string& cachedAt);

}  // namespace nurv
