#pragma once
// The entity_type term of a read of live next_entity_cache rows. The cache's
// partial indexes make SQLite plan a statement for its bound type, so a
// statement read in turn for two types would be prepared again at each
// change; the rental operations' own types are written as literals instead
// (each its own kept statement), any other type is bound.

#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// "entity_type = 'rentals' AND operation <> 'delete'" for a type of the fixed
// list; otherwise "entity_type = ? AND operation <> 'delete'" with the type
// appended to params.
std::string liveEntityTypeTerm(const std::string& entityType, SqlParams& params);

}  // namespace nurv
