#include "cash/shifts/writes/legacy_cash_rows.h"

#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/legacy/legacy_operation_queue.h"

namespace nurv {

namespace {

// The cache statements of a table: fixed texts, never built from input.
const char* deleteByReferenceSql(LegacyCashTable table) {
    return table == LegacyCashTable::income ? "DELETE FROM income_cache WHERE local_income_id = ? OR id = ?"
                                            : "DELETE FROM expense_cache WHERE local_expense_id = ? OR id = ?";
}

const char* deleteByIdSql(LegacyCashTable table) {
    return table == LegacyCashTable::income ? "DELETE FROM income_cache WHERE id = ?"
                                            : "DELETE FROM expense_cache WHERE id = ?";
}

}  // namespace

const char* legacyCashTableName(LegacyCashTable table) {
    return table == LegacyCashTable::income ? "income" : "expense";
}

std::string legacyCashActorName(const LoginRecord* login) {
    if (!login) return std::string();
    std::string actor = trimText(login->fullName);
    if (actor.empty()) actor = trimText(login->login);
    return actor;
}

Json legacyCashEmployeeId(const LegacyCashRowInput& input) {
    if (input.employee) return input.employee->id;
    if (input.login && input.login->employeeId) return *input.login->employeeId;
    return Json();
}

Json legacyCashRowPayload(const LegacyCashRowInput& input, const Clock& clock, const std::string& pointName) {
    const std::string date = trimText(input.date);
    const std::string paymentType = trimText(input.paymentType);
    Json payload = Json::object();
    payload["date"] = date.empty() ? todayIsoDate(clock) : date;
    payload["category"] = trimText(input.category);
    payload["amount"] = moneyJsonReal(input.amount);
    payload["comment"] = trimText(input.comment);
    payload["payment_type"] = paymentType.empty() ? std::string("Наличные") : paymentType;
    payload["point_name"] = pointName;
    payload["employee_id"] = legacyCashEmployeeId(input);
    payload["actor_name"] = legacyCashActorName(input.login);
    return payload;
}

namespace {

std::vector<Json> tableCreatesByLocalRef(std::vector<Json> operations, const std::string& localRef) {
    std::vector<Json> rows;
    const std::string reference = trimText(localRef);
    if (reference.empty()) return rows;
    for (Json& op : operations) {
        const Json payload = decodeJsonObjectOrEmpty(jsonTextForm(op.value("payload_json", Json())));
        if (trimText(jsonTextForm(payload.value("local_ref", Json()))) == reference) rows.push_back(std::move(op));
    }
    return rows;
}

}  // namespace

std::vector<Json> pendingTableCreatesByLocalRef(SqliteDatabase& db, const std::string& localRef,
                                                const std::string& table) {
    if (trimText(localRef).empty()) return {};
    return tableCreatesByLocalRef(openLegacyOperations(db, "table.create", table), localRef);
}

void deletePendingTableCreateByLocalRef(SqliteDatabase& db, const std::string& localRef, const std::string& table) {
    if (trimText(localRef).empty()) return;
    for (const Json& row : tableCreatesByLocalRef(openOrInFlightLegacyOperations(db, "table.create", table), localRef))
        dropUnsentLegacyOperation(db, row);
}

bool isOfClosedLegacyShift(MainDatabase& database, const std::string& pointName, const std::string& date) {
    if (trimText(date).empty()) return false;
    bool closed = false;
    for (const Json& shift : database.open()->query("SELECT status FROM shifts_cache WHERE point_name = ? AND date = ?",
                                                    {pointName, trimText(date)})) {
        const std::string status = toLowerText(trimText(jsonTextForm(shift.value("status", Json()))));
        if (status == "active") return false;
        closed = closed || status == "completed" || status == "closed";
    }
    return closed;
}

void fillLegacyCounterRow(LegacyCashRowInput& input, Money amount, const std::string& category,
                          const std::string& paymentType, const std::string& pointName, const std::string& deviceId,
                          const std::string& comment) {
    input.amount = amount;
    input.category = category;
    input.comment = comment;
    input.deviceId = deviceId;
    input.paymentType = paymentType;
    input.point = RentalPoint{};
    input.point->name = pointName;
}

void removeLegacyCashRow(MainDatabase& database, const Clock& clock, const std::string& deviceId, LegacyCashTable table,
                         std::int64_t id, const std::string& localRef) {
    const std::string reference = trimText(localRef);
    const std::string name = legacyCashTableName(table);
    SqliteDatabase& db = *database.open();
    // The queue and the cache change together: a cache row gone without its
    // queued deletion would come back with the next import.
    db.transaction([&] {
        if (id < 1 && !reference.empty()) {
            deletePendingTableCreateByLocalRef(db, reference, name);
        } else if (id > 0) {
            dropPendingRowPatches(db, name, id);
            Json payload = Json::object();
            payload["id"] = id;
            insertLegacyOutboxOperation(db, clock, deviceId, "table.delete", payload, std::to_string(id), name);
        }
        if (!reference.empty())
            db.execute(deleteByReferenceSql(table), {reference, id});
        else
            db.execute(deleteByIdSql(table), {id});
    });
}

}  // namespace nurv
