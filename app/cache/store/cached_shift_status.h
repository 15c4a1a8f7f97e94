#pragma once
// Whether a cached cash shift is still open, read inside the caller's
// transaction.

#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>

namespace nurv {

// True when the cache holds the shift, not deleted, with the status "open";
// an unknown or empty id is not known to be open.
bool isCachedShiftOpen(SqliteDatabase& tx, const std::string& shiftId);

// The point's open cached shift (the first by id should the cache hold
// more, as the server picks it), for a command that names none; none when
// the point has no open shift.
std::optional<std::string> cachedOpenShiftOfPoint(SqliteDatabase& tx, const std::string& pointId);

}  // namespace nurv
