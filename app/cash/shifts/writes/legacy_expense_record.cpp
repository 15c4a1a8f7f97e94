#include "cash/shifts/writes/legacy_expense_record.h"

#include "cache/records/server_rows/server_cash_rows.h"
#include "cash/shifts/rows/expense_cache_row.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/legacy/legacy_operation_queue.h"

namespace nurv {

namespace {

std::string legacyExpensePointName(const LegacyExpenseInput& input) {
    if (input.general) return std::string();
    if (input.point && !input.point->name.empty()) return input.point->name;
    if (input.employee) return input.employee->point_name;
    return std::string();
}

Json legacyExpenseEmployeeId(const LegacyExpenseInput& input) {
    if (input.employee) return input.employee->id;
    if (input.login && input.login->employeeId) return *input.login->employeeId;
    return Json();
}

}  // namespace

void queueExpenseRecord(MainDatabase& database, const Clock& clock, const LegacyExpenseInput& input) {
    const Instant at = clock.now();
    const std::string now = at.toUtc().toIso8601();
    const std::string localRef = makeLocalPendingId("expense", at);
    const std::string date = trimText(input.date);
    const std::string paymentType = trimText(input.paymentType);
    std::string actor;
    if (input.login) {
        actor = trimText(input.login->fullName);
        if (actor.empty()) actor = trimText(input.login->login);
    }
    Json payload = Json::object();
    payload["date"] = date.empty() ? todayIsoDate(clock) : date;
    payload["category"] = trimText(input.category);
    payload["amount"] = input.amount;
    payload["comment"] = trimText(input.comment);
    payload["payment_type"] = paymentType.empty() ? std::string("Наличные") : paymentType;
    payload["point_name"] = legacyExpensePointName(input);
    payload["employee_id"] = legacyExpenseEmployeeId(input);
    payload["actor_name"] = actor;
    payload["local_expense_id"] = localRef;
    payload["local_ref"] = localRef;
    payload["updated_at"] = now;

    Json cached = payload;
    cached["id"] = -(at.microsSinceEpoch() / 1000);
    cached["local_state"] = "pending_create";
    const Json columns = expenseCacheRow(parseExpenseRow(cached), now);
    std::string names;
    std::string marks;
    SqlParams values;
    for (const auto& column : columns.items()) {
        names += (names.empty() ? "" : ", ") + column.key();
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(column.value());
    }
    SqliteDatabase& db = *database.open();
    // The queued create and the cache row commit together: a cache row
    // without its create would never reach the server, a create without
    // its row would be invisible until the next import.
    db.transaction([&] {
        insertLegacyOutboxOperation(db, clock, input.deviceId, "table.create", payload, std::nullopt, "expense");
        db.execute("INSERT OR REPLACE INTO expense_cache (" + names + ") VALUES (" + marks + ")", values);
    });
}

}  // namespace nurv
