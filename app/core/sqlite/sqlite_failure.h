#pragma once

#include "core/sqlite/sqlite_error.h"

#include <string>

struct sqlite3;

namespace nurv {

// The failure of a call on `db` (none when no connection was had), with
// `extendedCode` and `message` as the engine gave them. The engine reports
// a full disk as SQLITE_FULL on some roads and as an I/O or open failure on
// others (a shared-memory, journal or file write at start finds no room):
// a failure whose system error is a full disk carries SQLITE_FULL, and the
// message keeps what the engine said with its own code.
SqliteError sqliteFailure(sqlite3* db, int extendedCode, std::string message);

}  // namespace nurv
