#include "sync/legacy/legacy_operation_queue.h"

#include "core/base/errors.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/outbox/outbox_time.h"

namespace nurv {

namespace {

std::int64_t countPending(MainDatabase& database, const std::string& table) {
    const Json count = database.open()->queryValue("SELECT COUNT(*) AS count FROM " + table +
                                                   " WHERE status IN ('Pending', 'Sending')");
    return count.is_number_integer() ? count.get<std::int64_t>() : 0;
}

}  // namespace

std::string insertLegacyOutboxOperation(SqliteDatabase& executor, const Clock& clock, const std::string& deviceId,
                                        const std::string& operationType, const Json& payload,
                                        const std::optional<std::string>& rowId, const std::string& tableName) {
    const std::string now = outboxTimeText(clock.now());
    const std::string id = randomHexString(32);
    executor.execute(
        "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
        "created_at, updated_at, attempt_count, last_error, server_response_json) "
        "VALUES (?, ?, ?, ?, ?, ?, 'Pending', ?, ?, 0, NULL, NULL)",
        {id, deviceId, operationType, tableName, rowId ? Json(*rowId) : Json(), payload.dump(), now, now});
    return id;
}

void queueLegacyTableCreate(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                            const Json& payload, const std::string& tableName) {
    insertLegacyOutboxOperation(*database.open(), clock, deviceId, "table.create", payload, std::nullopt, tableName);
}

namespace {

std::vector<Json> legacyOperationsIn(SqliteDatabase& executor, const char* statuses, const std::string& operationType,
                                     const std::string& tableName, const std::string& condition,
                                     const std::vector<Json>& params) {
    std::string sql =
        "SELECT id, device_id, operation_type, table_name, row_id, payload_json, status, attempt_count FROM "
        "outbox_operations WHERE status IN (" +
        std::string(statuses) + ") AND operation_type = ?";
    SqlParams bound{operationType};
    if (!tableName.empty()) {
        sql += " AND table_name = ?";
        bound.push_back(tableName);
    }
    if (!condition.empty()) {
        sql += " AND (" + condition + ")";
        bound.insert(bound.end(), params.begin(), params.end());
    }
    sql += " ORDER BY created_at DESC, rowid DESC";
    return executor.query(sql, bound);
}

}  // namespace

std::vector<Json> openLegacyOperations(SqliteDatabase& executor, const std::string& operationType,
                                       const std::string& tableName, const std::string& condition,
                                       const std::vector<Json>& params) {
    return legacyOperationsIn(executor, "'Pending'", operationType, tableName, condition, params);
}

std::vector<Json> openOrInFlightLegacyOperations(SqliteDatabase& executor, const std::string& operationType,
                                                 const std::string& tableName, const std::string& condition,
                                                 const std::vector<Json>& params) {
    return legacyOperationsIn(executor, "'Pending', 'Sending'", operationType, tableName, condition, params);
}

bool legacyOperationWasSent(const Json& row) {
    const Json attempts = row.value("attempt_count", Json(0));
    return row.value("status", Json("Pending")) != Json("Pending") ||
           (attempts.is_number() && attempts.get<double>() > 0);
}

void foldIntoLegacyOperation(SqliteDatabase& executor, const Clock& clock, const Json& row, const Json& payload) {
    if (!legacyOperationWasSent(row)) {
        executor.execute("UPDATE outbox_operations SET payload_json = ?, updated_at = ? WHERE id = ? AND " +
                             std::string(kUnsentLegacyOperationSql),
                         {payload.dump(), outboxTimeText(clock.now()), row.at("id")});
        return;
    }
    const Json rowId = row.value("row_id", Json());
    const Json deviceId = row.value("device_id", Json());
    insertLegacyOutboxOperation(executor, clock, deviceId.is_string() ? deviceId.get<std::string>() : std::string(),
                                row.at("operation_type").get<std::string>(), payload,
                                rowId.is_string() ? std::optional<std::string>(rowId.get<std::string>()) : std::nullopt,
                                row.at("table_name").get<std::string>());
}

void dropUnsentLegacyOperation(SqliteDatabase& executor, const Json& row) {
    if (legacyOperationWasSent(row)) throw StateError(kUnconfirmedLegacyRowText);
    executor.execute("DELETE FROM outbox_operations WHERE id = ?", {row.at("id")});
}

void dropPendingRowPatches(SqliteDatabase& executor, const std::string& tableName, std::int64_t rowId) {
    executor.execute(
        "DELETE FROM outbox_operations WHERE status = 'Pending' AND operation_type = 'table.patch' AND "
        "table_name = ? AND row_id = ?",
        {tableName, std::to_string(rowId)});
}

void queueLegacyRowDeletion(MainDatabase& database, const Clock& clock, const std::string& deviceId, std::int64_t rowId,
                            const std::string& tableName) {
    SqliteDatabase& db = *database.open();
    db.transaction([&] {
        dropPendingRowPatches(db, tableName, rowId);
        insertLegacyOutboxOperation(db, clock, deviceId, "table.delete", Json{{"id", rowId}}, std::to_string(rowId),
                                    tableName);
    });
}

std::string loadOrCreateLegacyDeviceId(MainDatabase& database, const Clock& clock) {
    SqliteDatabase& db = *database.open();
    const std::optional<Json> row =
        db.queryOne("SELECT value FROM app_meta WHERE key = ? LIMIT 1", {kLegacyDeviceIdKey});
    if (row && (*row)["value"].is_string()) return (*row)["value"].get<std::string>();
    const std::string id = "vantle-" + std::to_string(clock.now().millisSinceEpoch()) + "-" + randomHexString(8);
    db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {kLegacyDeviceIdKey, id});
    return id;
}

std::int64_t countPendingLegacyOperations(MainDatabase& database) {
    return countPending(database, "outbox_operations");
}

std::int64_t countPendingLegacyPhotos(MainDatabase& database) { return countPending(database, "client_photo_outbox"); }

}  // namespace nurv
