/*
 * Writes and removes incomes kept for the legacy backend. Recording builds one JSON payload and
 * uses it twice: as the queued create and, with a row id and a local state added, as the source of
 * the income_cache row. Removal depends on the shift: a row of a closed shift stays and is offset
 * by a new expense, while another row goes through the shared legacy cash removal.
 */
#include "cash/shifts/writes/legacy_income_record.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/records/server_rows/server_cash_rows.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "cash/shifts/writes/legacy_expense_record.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/legacy/legacy_operation_queue.h"

namespace nurv {

void recordLegacyIncomeRow(MainDatabase& database, const Clock& clock, const LegacyIncomeInput& input) {
    // One clock reading feeds the local reference, updated_at and the seed of the row id, so the
    // three agree.
    const Instant at = clock.now();
    const std::string now = at.toUtc().toIso8601();
    const std::string localRef = makeLocalPendingId("income", at);
    const std::string pointName = input.point ? input.point->name : std::string();
    Json payload = legacyCashRowPayload(input, clock, pointName);
    payload["local_income_id"] = localRef;
    payload["local_ref"] = localRef;
    const std::string entityType = trimText(input.entityType.value_or(""));
    // A missing or blank type becomes JSON null, not an empty string.
    payload["entity_type"] = entityType.empty() ? Json() : Json(entityType);
    payload["entity_id"] = Json();
    payload["updated_at"] = now;

    SqliteDatabase& db = *database.open();
    // The queued create and the cache row commit together, as an expense's.
    db.transaction([&] {
        // Works on a copy, so the id and local_state set below do not reach the queued payload.
        Json cached = payload;
        cached["id"] = unusedPendingRowId(db, LegacyCacheTable::income, at.microsSinceEpoch() / 1000);
        cached["local_state"] = "pending_create";
        insertLegacyOutboxOperation(db, clock, input.deviceId, "table.create", payload, std::nullopt, "income");
        insertLegacyCacheRow(db, LegacyCacheTable::income, legacyIncomeCacheRow(parseIncomeRow(cached)), now);
    });
}

void removeLegacyIncomeRow(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                           const CashIncomeRecord& row) {
    // A row of a closed shift stays as its till counted it: its money goes
    // out today, in the open shift, as an expense.
    if (isOfClosedLegacyShift(database, row.point_name, row.date)) {
        LegacyExpenseInput back;
        fillLegacyCounterRow(back, row.amount, row.category, row.payment_type, row.point_name, deviceId,
                             "Удаление дохода закрытой смены от " + row.date);
        queueExpenseRecord(database, clock, back);
        return;
    }
    removeLegacyCashRow(database, clock, deviceId, LegacyCashTable::income, row.id, row.local_income_id.value_or(""));
}

}  // namespace nurv
