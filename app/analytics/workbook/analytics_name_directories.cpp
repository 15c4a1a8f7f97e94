/*
 * Builds lookup tables from id to display name for users, employees and points out of the local
 * cache tables. Rows marked as deleted in the entity cache are left out, and blank ids or names
 * are never entered. Where two sources know the same id, the order of reading and the checks on
 * existing keys decide which name stays.
 */
#include "analytics/workbook/analytics_name_directories.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"

#include <initializer_list>
#include <vector>

namespace nurv {

namespace {

// An absent column reads as empty text, so callers need only one check for "no value".
std::string directoryText(const Json& row, const char* column) {
    if (!row.is_object() || !row.contains(column)) return std::string();
    return trimText(jsonTextForm(row[column]));
}

// A later name replaces an earlier one under the same key, but a blank one never wipes it out.
void fileName(NameDirectory& directory, const std::string& key, const std::string& name) {
    if (!key.empty() && !name.empty()) directory[key] = name;
}

// Latin markers must match as a whole, while the Russian stem may stand anywhere in the text, so
// "удалено" counts as deleted too.
bool isDeletedCacheOperation(const Json& row) {
    const std::string operation = toLowerText(directoryText(row, "operation"));
    return operation == "delete" || operation == "deleted" || operation == "removed" ||
           operation.find("удал") != std::string::npos;
}

std::vector<Json> liveEntityRows(SqliteDatabase& db, const char* entityType) {
    std::vector<Json> rows;
    for (Json& row : db.query("SELECT entity_id, payload_json, operation FROM next_entity_cache WHERE entity_type = ?",
                              {std::string(entityType)})) {
        if (!isDeletedCacheOperation(row)) rows.push_back(std::move(row));
    }
    return rows;
}

// A payload that is null or not text becomes an empty map, and the row then yields no name.
Json rowPayload(const Json& row) {
    const Json& text = row.contains("payload_json") ? row["payload_json"] : Json();
    return decodePayloadMap(text.is_string() ? std::optional<std::string>(text.get<std::string>()) : std::nullopt);
}

}  // namespace

Json decodePayloadMap(const std::optional<std::string>& payloadText) {
    if (!payloadText) return Json::object();
    return decodePayloadText(*payloadText);
}

// Parsing is told not to throw: broken JSON gives a discarded value, which is not an object, and
// so ends as an empty map just like "[1]" does.
Json decodePayloadText(std::string_view payloadText) {
    Json decoded = Json::parse(payloadText.begin(), payloadText.end(), nullptr, false);
    if (!decoded.is_object()) return Json::object();
    return decoded;
}

NameDirectory loadUserDisplayNames(SqliteDatabase& db) {
    NameDirectory names;
    for (const Json& row : db.query("SELECT id, username, fullname, local_ref FROM users_cache")) {
        std::string name = directoryText(row, "fullname");
        if (name.empty()) name = directoryText(row, "username");
        // The same name goes under both ids, so a record that refers to the user by either one
        // finds it.
        fileName(names, directoryText(row, "id"), name);
        fileName(names, directoryText(row, "local_ref"), name);
    }
    return names;
}

NameDirectory loadEmployeeNames(SqliteDatabase& db) {
    NameDirectory names;
    for (const Json& row : db.query("SELECT id, name, local_ref FROM employees_cache")) {
        const std::string name = directoryText(row, "name");
        fileName(names, directoryText(row, "id"), name);
        fileName(names, directoryText(row, "local_ref"), name);
    }
    // Read after employees_cache on purpose of precedence: a usable name from the entity cache
    // replaces the one filed under the same id.
    for (const Json& row : liveEntityRows(db, "employees")) {
        const Json payload = rowPayload(row);
        std::string name = directoryText(payload, "full_name");
        if (name.empty()) name = directoryText(payload, "name");
        if (name.empty()) {
            // Empty parts are skipped together with their space, so a missing middle name leaves
            // no trailing blank.
            for (const char* part : {"last_name", "first_name", "middle_name"}) {
                const std::string text = directoryText(payload, part);
                if (text.empty()) continue;
                if (!name.empty()) name += ' ';
                name += text;
            }
        }
        fileName(names, directoryText(row, "entity_id"), name);
    }
    return names;
}

NameDirectory loadPointNames(SqliteDatabase& db) {
    NameDirectory names;
    for (const Json& row : liveEntityRows(db, "rental_points")) {
        const Json payload = rowPayload(row);
        // Only an absent or null "name" gives way to "point_name". A blank "name" does not, and
        // leaves the id open for the points table below.
        const bool hasName = payload.contains("name") && !payload["name"].is_null();
        fileName(names, directoryText(row, "entity_id"), directoryText(payload, hasName ? "name" : "point_name"));
    }
    // Here the first source wins, unlike with employees: the points table only fills ids that the
    // entity cache left without a name.
    for (const Json& row : db.query("SELECT id, name FROM points")) {
        const std::string id = directoryText(row, "id");
        if (!id.empty() && !names.contains(id)) fileName(names, id, directoryText(row, "name"));
    }
    return names;
}

}  // namespace nurv
