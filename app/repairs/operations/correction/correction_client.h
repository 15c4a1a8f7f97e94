#pragma once
// The client side of a financial correction: the balance change, and the
// repair cashback of a club-card holder brought to 10 % of the services of
// a paid repair; plus the cashback currently credited for a repair.

#include "cache/store/entity_cache_store.h"
#include "core/sqlite/sqlite_database.h"
#include "repairs/operations/correction/repair_financial_correction.h"

#include <optional>
#include <string>

namespace nurv {

// The cashback of the newest confirmed financial correction, else of the
// repair issue, else of the one unreversed cashback transaction; none when
// it cannot be told.
std::optional<Money> resolveRepairCashback(SqliteDatabase& tx, const std::string& repairId);

void applyCorrectionToClient(EntityCacheStore& cache, SqliteDatabase& tx, const RepairFinancialCorrection& correction,
                             const std::string& clientId, Money balanceChange, const std::string& paymentStatus);

}  // namespace nurv
