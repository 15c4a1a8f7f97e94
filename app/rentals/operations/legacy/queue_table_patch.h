#pragma once
// A "table.patch" legacy operation of one row: fields merged into the
// newest pending patch of that row, else a new patch queued.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// Runs on the caller's executor, so that it commits with the caller's rows.
void queueTablePatch(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, const Json& fields,
                     const std::string& rowId, const std::string& table);

}  // namespace nurv
