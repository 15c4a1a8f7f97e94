#pragma once
// The income of the legacy backend: a queued "table.create" of table
// "income" and a pending income_cache row with a negative id, written in
// one transaction of the main database; and the removal of an income row.

#include "cache/records/income_record.h"
#include "cash/shifts/writes/legacy_cash_rows.h"

#include <optional>
#include <string>

namespace nurv {

struct LegacyIncomeInput : LegacyCashRowInput {
    // "cash_deposit" for cash brought into the drawer; none for an income.
    std::optional<std::string> entityType;
};

void recordLegacyIncomeRow(MainDatabase& database, const Clock& clock, const LegacyIncomeInput& input);

// The removal of a legacy income row (see removeLegacyCashRow).
void removeLegacyIncomeRow(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                           const CashIncomeRecord& row);

}  // namespace nurv
