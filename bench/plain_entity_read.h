#pragma once
// The plain peer of the cache's list reads: one entity type's live rows in
// the reader's order, each payload parsed, with sqlite3 and the JSON library
// alone.

#include <sqlite3.h>

#include <cstddef>
#include <string>

namespace nurv::bench {

// The rows read, over an open connection.
std::size_t plainEntityRead(sqlite3* db, const char* type);
// The same over a read-only connection of its own to the file.
std::size_t plainEntityRead(const std::string& file, const char* type);

}  // namespace nurv::bench
