#pragma once
// The money side of a rental administrative correction, inside its
// transaction: the rental's payment rows re-recorded as one row per real
// payment method of the new composition, the surcharge or refund with its
// compensation, the client balance, and the deposit's receipt and return
// rows. Old cash rows are only ever marked deleted, never changed in place.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include <string>

namespace nurv {

enum class RentalAdjustmentKind { None, Surcharge, Refund };

struct RentalAdminCorrectionMoney {
    Money storedPaidAmount;
    Money paidDelta;  // new minus stored, signed
    RentalAdjustmentKind adjustment = RentalAdjustmentKind::None;
    Money adjustmentAmount;
};

void projectRentalAdminCorrectionMoney(EntityCacheStore& cache, SqliteDatabase& tx,
                                       const RentalAdminCorrectionCommand& command, const Json& rental,
                                       const RentalAdminCorrectionMoney& money);

// The rental's live cash rows that may belong to its payments or deposit:
// those whose parent is the rental or whose payload names it as rental_id.
std::vector<Json> loadRentalCashRows(SqliteDatabase& tx, const std::string& rentalId);

}  // namespace nurv
