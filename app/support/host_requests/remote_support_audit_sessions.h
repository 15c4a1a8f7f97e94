#pragma once
// The sessions of a device's remote support audit outbox, for the audit
// recovery that uploads what earlier sessions left behind.

#include "core/base/json.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class SqliteDatabase;

// The trimmed "session_id" of one listed row (empty when missing); none
// when that leaves nothing.
std::optional<std::string> readAuditSessionIdRow(const Json& row);

// The session ids with outbox rows of the device, oldest first row first;
// an empty device id has none.
std::vector<std::string> listAuditOutboxSessions(SqliteDatabase& db, const std::string& deviceId);

}  // namespace nurv
