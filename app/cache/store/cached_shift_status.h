#pragma once
// Whether a cached cash shift is still open, read inside the caller's
// transaction.

#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// True when the cache holds the shift, not deleted, with the status "open";
// an unknown or empty id is not known to be open.
bool isCachedShiftOpen(SqliteDatabase& tx, const std::string& shiftId);

}  // namespace nurv
