#pragma once
// The golden payload files of the cash and payroll writers: what a test's
// writers stored for delivery, with random ids masked, compared byte for byte
// with the file recorded before their money became one value
// (NURV_RECORD_GOLDEN=1 writes the file anew).

#include "core/sqlite/sqlite_database.h"

#include <map>
#include <string>

namespace nurv::testing {

// Each random id as the n-th one met, so that the file stays the same from
// run to run while every other byte is compared; ids of the fixed form
// "…-0000-4000-8000-…" stay as they are.
class RandomIds {
public:
    std::string masked(const std::string& text);

private:
    std::map<std::string, std::string> names_;
};

// Every payload stored for delivery, in the order written, and the cached
// rows of the entity types `cachedTypes` (an SQL list: "'cash_operations'").
std::string storedCashPayloads(SqliteDatabase& db, RandomIds& ids, const std::string& cachedTypes);

// Fails where `payloads` differs from the golden file `name` (its path
// under tests/: "cash/shifts/golden/cash_payloads.golden"); records it
// under NURV_RECORD_GOLDEN.
void expectGoldenPayloads(const std::string& payloads, const std::string& name);

}  // namespace nurv::testing
