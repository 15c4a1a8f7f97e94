#pragma once
// The store transaction of the repair financial correction.

#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/correction/repair_financial_correction.h"

namespace nurv {

// Re-checks the cached repair, then writes the repair, its lines, the part
// stock, the cash rows and the client, and stages the operation; a replay
// of the same payload writes nothing.
void applyRepairFinancialCorrection(BusinessOperationStore& store, SqliteDatabase& tx,
                                    const RepairFinancialCorrection& correction);

}  // namespace nurv
