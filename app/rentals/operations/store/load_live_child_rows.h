#pragma once
// The live rows of a child entity type (rental items, booking items) that
// belong to a parent. The derived parent_id column finds them on its index;
// rows whose derived columns predate the current projection (a file written
// by an older version, not yet brought up to date) may have that column
// empty or stale, so those are found by their payload instead. Either way
// the result is the rows a fully derived file would give.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>
#include <vector>

namespace nurv {

enum class ParentIdMatch {
    exact,    // the trimmed parent id as stored
    anyCase,  // lower-cased on both sides
};

// Every column of the live rows of the type whose parent (the payload's
// parentKey, trimmed, for rows not yet derived) is the trimmed parent id; an
// empty parent id finds the rows without a parent.
std::vector<Json> loadLiveChildRows(SqliteDatabase& tx, const std::string& childType, const char* parentKey,
                                    const std::string& parentId, ParentIdMatch match = ParentIdMatch::exact);

}  // namespace nurv
