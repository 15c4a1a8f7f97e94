#pragma once
// How an edit of a cached legacy row is queued for the server: a delivered
// row (positive id) by a "table.patch" folded into its newest unsent patch,
// a row made here (known by its local_ref) by folding the fields into its
// unsent "table.create". Each runs on the caller's transaction, so the read
// and the rewrite of a pending row commit with the caller's own rows and no
// sync run can claim the row in between. An operation takes fields only
// while it was never sent: one the server may already hold (its answer was
// lost) goes again as it stands, and the edit in a new patch; for a create,
// whose row has no server id to patch yet, in a new create of the same
// local_ref carrying the whole row as it now stands.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv {

class SqliteDatabase;

// Merged into the newest pending patch of the row, else a new "table.patch"
// whose payload is id = rowId followed by the fields.
void queueTablePatch(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId, const Json& fields,
                     std::int64_t rowId, const std::string& table);

// True when the newest Pending "table.patch" of that table and row took the
// fields (id set to the row id, new values over old ones).
bool mergeIntoPendingTablePatch(SqliteDatabase& tx, const Clock& clock, const std::string& table, std::int64_t rowId,
                                const Json& fields);

// True when the newest Pending "table.create" of the table whose trimmed
// local_ref is the trimmed reference took the fields (itself, or a new
// create when it was sent); false for a blank reference or when there is
// none.
bool mergeIntoPendingTableCreate(SqliteDatabase& tx, const Clock& clock, const std::string& table,
                                 const std::string& localRef, const Json& fields);

}  // namespace nurv
