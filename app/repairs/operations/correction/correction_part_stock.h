#pragma once
// The part stock a financial correction moves: written-off quantities of
// the repair's part lines before and after, the difference taken from or
// returned to each part's stock row.

#include "cache/store/entity_cache_store.h"
#include "core/sqlite/sqlite_database.h"
#include "repairs/operations/correction/repair_financial_correction.h"

#include <map>
#include <string>
#include <vector>

namespace nurv {

// line id -> the write-off status each new part line must end with.
using PartLineTargets = std::map<std::string, std::string>;

// Checks the live part rows of a finished repair, moves the stock of every
// part whose written-off quantity changes and answers the line targets.
PartLineTargets moveCorrectionPartStock(EntityCacheStore& cache, SqliteDatabase& tx,
                                        const RepairFinancialCorrection& correction, bool finished,
                                        const std::vector<Json>& livePartRows);

}  // namespace nurv
