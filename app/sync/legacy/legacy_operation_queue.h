#pragma once
// Queueing of legacy operations (rows of outbox_operations), the legacy
// device id, and the two counters of pending legacy work.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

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
