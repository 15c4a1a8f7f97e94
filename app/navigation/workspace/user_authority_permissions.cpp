/*
 * Picks the cached permission rows newer than a snapshot and folds such rows into the stored
 * permission sections. Order matters in the second step: rows apply one after another, so the last
 * row for a section decides it.
 */
#include "navigation/workspace/user_authority_permissions.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"

namespace nurv {
namespace {

std::optional<Instant> timeOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return parseFlexibleDate(std::optional<std::string_view>(value.get_ref<const std::string&>()));
}

std::string textMember(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name) || !object[name].is_string()) return {};
    return object[name].get<std::string>();
}

}  // namespace

std::vector<Json> permissionRowsNewerThan(const std::vector<Json>& rows, const std::optional<std::string>& snapshotAt) {
    const std::optional<Instant> snapshot = snapshotAt ? timeOf(Json(*snapshotAt)) : std::nullopt;
    // A snapshot time that is absent or unreadable keeps every row.
    if (!snapshot) return rows;
    std::vector<Json> newer;
    for (const Json& row : rows) {
        const std::optional<Instant> changed =
            row.is_object() && row.contains("changed_at") ? timeOf(row["changed_at"]) : std::nullopt;
        // Strictly later only: a row stamped exactly at the snapshot time is left out, as is one
        // without a readable time.
        if (changed && *changed > *snapshot) newer.push_back(row);
    }
    return newer;
}

Json rawPermissionsForRefresh(std::string_view storedPermissions, const std::vector<Json>& newerRows) {
    Json raw = Json::parse(trimText(storedPermissions), nullptr, false);
    // Text that does not parse yields a discarded value, which is not an object and so also starts
    // from no sections.
    if (!raw.is_object()) raw = Json::object();
    raw.erase("__complete");
    for (const Json& row : newerRows) {
        const Json payload = row.is_object() && row.contains("payload") ? row["payload"] : Json();
        const std::string section = normalizedKey(textMember(payload, "section"));
        if (section.empty()) continue;
        if (textMember(row, "operation") == "delete") {
            raw.erase(section);
            continue;
        }
        Json rights = Json::object();
        for (const auto& [right, column] : {std::pair{"access", "can_access"}, std::pair{"create", "can_create"},
                                            std::pair{"edit", "can_edit"}, std::pair{"delete", "can_delete"}}) {
            // A missing column becomes false, so a row replaces the whole section: a payload with
            // only can_access true leaves create, edit and delete false.
            rights[right] = payload.contains(column) ? payload[column] : Json(false);
        }
        raw[section] = std::move(rights);
    }
    return raw;
}

}  // namespace nurv
