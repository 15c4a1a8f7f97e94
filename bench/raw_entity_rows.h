#pragma once
// The entity cache and outbox rows written as a plain sqlite3 caller writes
// them: prepared statements, no checks, no JSON work. The "raw" side of the
// operation benchmarks.

#include "raw_statement.h"

#include <sqlite3.h>

#include <string>

namespace nurv::bench {

// Updates the row of the type and id, or inserts it at the point when there
// is none; `parent` may be null.
void upsertRawEntityRow(sqlite3* db, const std::string& type, const std::string& id, const std::string& payload,
                        const char* parent, const char* pointId, const char* at);

// A pending business operation event for the operation id.
void insertRawOutboxRow(sqlite3* db, const std::string& id, const std::string& payload, const char* at);

}  // namespace nurv::bench
