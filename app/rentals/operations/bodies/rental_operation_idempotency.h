#pragma once
// How a rental operation recognises that it is already recorded (a replay
// writes nothing and returns the same id) and refuses an id recorded with
// other content. The identity leaves out what a retry may change: times,
// odometer readings, promotion and contract decorations.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// The header keys present in the payload, then the items' and cash
// entries' identifying keys, in their fixed order.
Json rentalOperationIdentity(const Json& payload);
// Prices the items and attaches the promotion (both may change the payload),
// then: true when the same operation is recorded, false for a new id;
// StateError "This rental business operation id is already used by another
// action." for the id recorded with another identity.
bool requireUnusedRentalOperationId(SqliteDatabase& tx, const std::string& operationId, Json& payload);

}  // namespace nurv
