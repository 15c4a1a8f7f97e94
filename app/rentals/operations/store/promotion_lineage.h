#pragma once
// Promotion lineage of rental operations: an operation on a rental made with
// a promotion acknowledges the reservation to the server, and a change that
// would spread the discount over positions the reservation does not cover is
// refused. All of it runs inside the operation's transaction.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/live_rental_items.h"

#include <string>
#include <vector>

namespace nurv {

// Sets promo_policy_ack: copied from the stored operation of the same id on
// a replay, else the rental's reservation id after the lineage check. Rental
// creation and operations of other areas pass unchanged.
void attachPromotionToOperation(SqliteDatabase& tx, Json& payload);
// Raises the StateError "promo_item_lineage_required: ..." for a change that
// breaks the reservation's item distribution.
void checkPromotionItemLineage(SqliteDatabase& tx, const Json& payload, const Json& rentalPayload,
                               const Json& promotion);

}  // namespace nurv
