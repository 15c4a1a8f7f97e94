#pragma once
// The expense of the legacy backend: a queued "table.create" of table
// "expense" and a pending expense_cache row with a negative id, written in
// one transaction of the main database so that neither is left alone.

#include "cache/records/expense_record.h"
#include "cash/shifts/writes/legacy_cash_rows.h"

namespace nurv {

class MainDatabase;

struct LegacyExpenseInput : LegacyCashRowInput {
    // An expense of no point.
    bool general = false;
};

void queueExpenseRecord(MainDatabase& database, const Clock& clock, const LegacyExpenseInput& input);

inline constexpr const char* kLegacyExpenseInFlightMessage =
    "Расход ещё отправляется на сервер. Повторите изменение после синхронизации.";

// The edit of a legacy expense row: a row not yet on the server has the new
// values merged into its queued create, a delivered one gets a queued
// "table.patch"; the cache row is rewritten in the same transaction.
void updateLegacyExpenseRecord(MainDatabase& database, const Clock& clock, const CashOperationRecord& row,
                               const LegacyExpenseInput& input);

// The deletion of a legacy expense row, in one transaction: a row never
// sent loses its queued create, a delivered one loses its pending patches
// and gets a queued "table.delete"; the cache row goes in both cases.
void removeLegacyExpenseRow(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                            const CashOperationRecord& row);

}  // namespace nurv
