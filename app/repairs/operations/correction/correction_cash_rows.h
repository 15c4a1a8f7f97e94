#pragma once
// The cash rows of the money a financial correction moves: the replaced
// payment rows marked deleted, one split row per paid method, the refund or
// surcharge row and the compensation row; and the client balance change
// the split implies.

#include "cache/store/entity_cache_store.h"
#include "core/sqlite/sqlite_database.h"
#include "repairs/operations/correction/correction_money.h"
#include "repairs/operations/correction/repair_financial_correction.h"

#include <string>

namespace nurv {

// Writes the rows; answers the balance change (positive: credited to the
// client; 0 without a new split).
Money writeCorrectionCashRows(EntityCacheStore& cache, SqliteDatabase& tx, const RepairFinancialCorrection& correction,
                              const CorrectionMoney& money, const std::string& clientId);

}  // namespace nurv
