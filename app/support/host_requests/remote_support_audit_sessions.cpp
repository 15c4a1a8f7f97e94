#include "support/host_requests/remote_support_audit_sessions.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"

namespace nurv {

std::optional<std::string> readAuditSessionIdRow(const Json& row) {
    if (!row.is_object()) return std::nullopt;
    const auto found = row.find("session_id");
    std::string id = found == row.end() ? std::string() : trimText(jsonTextForm(*found));
    if (id.empty()) return std::nullopt;
    return id;
}

std::vector<std::string> listAuditOutboxSessions(SqliteDatabase& db, const std::string& deviceId) {
    std::vector<std::string> ids;
    if (trimText(deviceId).empty()) return ids;
    const std::vector<Json> rows = db.query(
        "SELECT session_id, MIN(created_at) AS first_created_at FROM remote_support_audit_outbox "
        "WHERE device_id = ? GROUP BY session_id ORDER BY first_created_at ASC, session_id ASC",
        {deviceId});
    for (const Json& row : rows) {
        if (std::optional<std::string> id = readAuditSessionIdRow(row)) ids.push_back(std::move(*id));
    }
    return ids;
}

}  // namespace nurv
