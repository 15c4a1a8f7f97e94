#pragma once
// The pending "rental.create" rows of the legacy outbox: one per bike of a
// handout, found by its group and bike, so that a later change of a bike is
// folded into that bike's own row and never overwrites another bike's.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// Puts the payload's keys over the newest Pending "rental.create" row
// whose trimmed group_id is the trimmed group id and, when the payload names
// an inventory_id, whose inventory_id is the same; true when a row took it.
// A row already sent stays as it went and the merged row goes in a new
// "rental.create". An empty group id merges nothing. The rows are found in
// SQL.
bool mergePendingLegacyRentalCreate(SqliteDatabase& tx, const Clock& clock, const std::string& groupId,
                                    const Json& payload);
// The payload's group_id when not blank, else "vantle_<ms>_<8 hex>"; merges
// the payload (with that group_id) into its bike's pending row or inserts a
// new Pending row. Runs in the caller's transaction. Returns the group id.
std::string queueLegacyRentalCreate(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                                    const Json& payload);

}  // namespace nurv
