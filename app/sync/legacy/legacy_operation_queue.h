#pragma once
// Queueing of legacy operations (rows of outbox_operations), the legacy
// device id, and the two counters of pending legacy work.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;
class SqliteDatabase;

inline constexpr const char* kLegacyDeviceIdKey = "device_id";

// Inserts one Pending operation with the caller's executor, so that it
// commits with the caller's own rows; answers the operation's id.
std::string insertLegacyOutboxOperation(SqliteDatabase& executor, const Clock& clock, const std::string& deviceId,
                                        const std::string& operationType, const Json& payload,
                                        const std::optional<std::string>& rowId, const std::string& tableName);

void queueLegacyTableCreate(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                            const Json& payload, const std::string& tableName);

// Whether a queued operation may still change. The server applies an
// operation id once, so fields laid over an operation it may already hold
// (sent, its answer lost or still on the way) would never reach it, and an
// operation dropped after it went out leaves the server's row in place. Only
// an operation that never went on the wire takes an edit or is dropped.
inline constexpr const char* kUnsentLegacyOperationSql = "status = 'Pending' AND attempt_count = 0";

// The Pending operations of a type, newest first, sent or not, as rows with
// id, device_id, operation_type, table_name, row_id, payload_json, status
// and attempt_count; the table and the further condition (on those columns,
// with its parameters) only when given. One on the wire now (Sending) is
// not among them: its writer finds nothing to change, as while it is sent.
std::vector<Json> openLegacyOperations(SqliteDatabase& executor, const std::string& operationType,
                                       const std::string& tableName = std::string(),
                                       const std::string& condition = std::string(),
                                       const std::vector<Json>& params = {});

// Those and the ones on the wire now (Sending): what a removal must weigh,
// since dropping the local row of a create being sent would leave the
// server's row in place with no deletion to follow it.
std::vector<Json> openOrInFlightLegacyOperations(SqliteDatabase& executor, const std::string& operationType,
                                                 const std::string& tableName = std::string(),
                                                 const std::string& condition = std::string(),
                                                 const std::vector<Json>& params = {});

// True when the row of openLegacyOperations may already be on the server
// (an attempt was made: its answer was lost or refused for a retry).
bool legacyOperationWasSent(const Json& row);

// Writes `payload` (the operation's payload with the edit laid over it) into
// an unsent operation; a sent one stays as it went, and the payload goes in
// a new operation of its type, table and row, which the next edit finds.
void foldIntoLegacyOperation(SqliteDatabase& executor, const Clock& clock, const Json& row, const Json& payload);

// Deletes an unsent operation; for a sent one (or one on the wire now) it
// refuses with the text a person reads, since the server may hold its row
// already and nothing here could take it back until its answer comes.
void dropUnsentLegacyOperation(SqliteDatabase& executor, const Json& row);
inline constexpr const char* kUnconfirmedLegacyRowText =
    "Запись уже отправлена на сервер, но сервер ещё не подтвердил её. Выполните синхронизацию и удалите запись "
    "после этого.";

// Deletes the row's Pending "table.patch" operations.
void dropPendingRowPatches(SqliteDatabase& executor, const std::string& tableName, std::int64_t rowId);
// Drops the row's pending patches and queues its deletion in one
// transaction: a crash between the two must not lose the patches alone.
void queueLegacyRowDeletion(MainDatabase& database, const Clock& clock, const std::string& deviceId, std::int64_t rowId,
                            const std::string& tableName);

// The stored id, else "vantle-<ms since epoch>-<8 hex>" stored now.
std::string loadOrCreateLegacyDeviceId(MainDatabase& database, const Clock& clock);

std::int64_t countPendingLegacyOperations(MainDatabase& database);
std::int64_t countPendingLegacyPhotos(MainDatabase& database);

}  // namespace nurv
