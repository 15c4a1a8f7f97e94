#pragma once
// The legacy outbox operations of a repair: "repair.create" of a repair the
// legacy backend has not seen yet and "repair.patch" of one it has; edits
// made before delivery are folded into the operation while it was never
// sent, else they go in a new one (a create then carries the whole repair).

#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <string>

namespace nurv {

// The payload merged into the waiting create of its local_repair_id, else a
// new "repair.create"; answers the local_repair_id.
std::string queueLegacyRepairCreate(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                                    const Json& payload);
// True when a waiting create of that (trimmed) local id took the fields; an
// empty id merges nothing.
bool mergePendingRepairCreate(SqliteDatabase& tx, const Clock& clock, const std::string& localRepairId,
                              const Json& fields);
// The fields merged into the newest waiting patch of the repair, else a new
// "repair.patch" {id, repair_id, fields...}.
void queueLegacyRepairPatch(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, const Json& fields,
                            std::int64_t repairId);
bool mergePendingRepairPatch(SqliteDatabase& tx, const Clock& clock, std::int64_t repairId, const Json& fields);

}  // namespace nurv
