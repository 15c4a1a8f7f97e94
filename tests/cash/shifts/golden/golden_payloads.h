#pragma once
// The golden payload files of the cash and payroll writers: what a test's
// writers stored for delivery, with random ids masked, compared byte for byte
// with the file recorded before their money became one value
// (NURV_RECORD_GOLDEN=1 writes the file anew).

#include "core/sqlite/sqlite_database.h"
#include "support/golden_text.h"

#include <string>

namespace nurv::testing {

// Every payload stored for delivery, in the order written, and the cached
// rows of the entity types `cachedTypes` (an SQL list: "'cash_operations'").
std::string storedCashPayloads(SqliteDatabase& db, RandomIds& ids, const std::string& cachedTypes);

// Fails where `payloads` differs from the golden file `name` (its path
// under tests/: "cash/shifts/golden/cash_payloads.golden"); records it
// under NURV_RECORD_GOLDEN.
void expectGoldenPayloads(const std::string& payloads, const std::string& name);

}  // namespace nurv::testing
