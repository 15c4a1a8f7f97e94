#include "cash/shifts/writes/legacy_expense_record.h"

#include "cache/records/server_rows/server_cash_rows.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/rows/expense_cache_row.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "cash/shifts/writes/legacy_income_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/queued_table_operations.h"

namespace nurv {

namespace {

std::string legacyExpensePointName(const LegacyExpenseInput& input) {
    if (input.general) return std::string();
    if (input.point && !input.point->name.empty()) return input.point->name;
    if (input.employee) return input.employee->point_name;
    return std::string();
}

// Insert-or-replace of the cache row made from the payload.
void writeLegacyExpenseCacheRow(SqliteDatabase& db, const Json& cached, const std::string& now) {
    const Json columns = expenseCacheRow(parseExpenseRow(cached), now);
    std::string names;
    std::string marks;
    SqlParams values;
    for (const auto& column : columns.items()) {
        names += (names.empty() ? "" : ", ") + column.key();
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(column.value());
    }
    db.execute("INSERT OR REPLACE INTO expense_cache (" + names + ") VALUES (" + marks + ")", values);
}

}  // namespace

void queueExpenseRecord(MainDatabase& database, const Clock& clock, const LegacyExpenseInput& input) {
    const Instant at = clock.now();
    const std::string now = at.toUtc().toIso8601();
    const std::string localRef = makeLocalPendingId("expense", at);
    Json payload = legacyCashRowPayload(input, clock, legacyExpensePointName(input));
    payload["local_expense_id"] = localRef;
    payload["local_ref"] = localRef;
    payload["updated_at"] = now;

    Json cached = payload;
    cached["id"] = -(at.microsSinceEpoch() / 1000);
    cached["local_state"] = "pending_create";
    SqliteDatabase& db = *database.open();
    // The queued create and the cache row commit together: a cache row
    // without its create would never reach the server, a create without
    // its row would be invisible until the next import.
    db.transaction([&] {
        insertLegacyOutboxOperation(db, clock, input.deviceId, "table.create", payload, std::nullopt, "expense");
        writeLegacyExpenseCacheRow(db, cached, now);
    });
}

void updateLegacyExpenseRecord(MainDatabase& database, const Clock& clock, const CashOperationRecord& row,
                               const LegacyExpenseInput& input) {
    const std::string now = clock.now().toUtc().toIso8601();
    const std::string localRef = trimText(row.local_expense_id.value_or(""));
    std::string pointName = legacyExpensePointName(input);
    if (!input.general && pointName.empty()) pointName = row.point_name;
    Json payload = legacyCashRowPayload(input, clock, pointName);
    // The row keeps its own date and author when the edit names none.
    if (trimText(input.date).empty()) payload["date"] = row.date;
    if (jsonTextForm(payload["actor_name"]).empty()) payload["actor_name"] = row.actor_name;
    payload["local_expense_id"] = localRef.empty() ? Json() : Json(localRef);
    payload["local_ref"] = localRef.empty() ? Json() : Json(localRef);
    payload["updated_at"] = now;

    const bool delivered = row.id > 0;
    if (!delivered && localRef.empty()) throw StateError("У расхода нет локального идентификатора.");
    Json cached = payload;
    cached["id"] = row.id;
    cached["entity_type"] = row.entity_type ? Json(*row.entity_type) : Json();
    cached["entity_id"] = row.entity_id ? Json(*row.entity_id) : Json();
    cached["local_state"] = delivered ? "pending_patch" : "pending_create";
    SqliteDatabase& db = *database.open();
    // The queued change and the cache row commit together.
    db.transaction([&] {
        if (delivered) {
            queueTablePatch(db, clock, input.deviceId, payload, row.id, "expense");
        } else {
            // A patch cannot name a row the server has not numbered yet: the
            // change goes with the row's create (a new one when it was sent).
            if (!mergeIntoPendingTableCreate(db, clock, "expense", localRef, payload))
                throw StateError(kLegacyExpenseInFlightMessage);
        }
        db.execute("DELETE FROM expense_cache WHERE id = ?", {row.id});
        writeLegacyExpenseCacheRow(db, cached, now);
    });
}

void removeLegacyExpenseRow(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                            const CashOperationRecord& row) {
    // A row of a closed shift stays as its till counted it: its money comes
    // back today, in the open shift, as an income.
    if (isOfClosedLegacyShift(database, row.point_name, row.date)) {
        LegacyIncomeInput back;
        fillLegacyCounterRow(back, row.amount, row.category, row.payment_type, row.point_name, deviceId,
                             "Удаление расхода закрытой смены от " + row.date);
        recordLegacyIncomeRow(database, clock, back);
        return;
    }
    removeLegacyCashRow(database, clock, deviceId, LegacyCashTable::expense, row.id, row.local_expense_id.value_or(""));
}

}  // namespace nurv
