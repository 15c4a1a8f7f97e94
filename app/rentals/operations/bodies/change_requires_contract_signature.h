#pragma once
// Whether a change of a rental alters what the client signed, for a rental
// whose categories require a signed contract: then the change waits for a
// new signature instead of being staged.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"

#include <vector>

namespace nurv {

// `liveItemRows` are the rental's live rental_items rows; `rules` the loaded
// category contract rules (none: nothing requires a signature).
bool changeRequiresContractSignature(SqliteDatabase& tx, const Json& rental, const Json& payload,
                                     const std::vector<Json>& liveItemRows, const ContractRuleLookup* rules);

}  // namespace nurv
