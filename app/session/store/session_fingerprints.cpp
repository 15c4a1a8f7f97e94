/*
 * Reduces a user's identity to one compact JSON text, so that two identities can be compared as
 * strings. The fields go into an array in a fixed order, with the permissions nested as a tagged
 * pair. A complete permission document is put in canonical form first, so its key order and
 * spacing do not matter; other text is compared exactly as it stands. The tag keeps the two forms
 * from ever being equal.
 */
#include "session/store/session_fingerprints.h"

#include "core/json/canonical_json.h"

namespace nurv {

namespace {

// Every listed section must be an object with all four rights as booleans: a "clients" section
// holding only "access" fails at "create". The "__complete" marker may be absent, but when present
// it must be true. Extra sections or members do not disqualify a document, and they stay in its
// fingerprint.
bool isCompletePermissionDocument(const Json& document) {
    if (!document.is_object()) return false;
    if (const Json* complete = findMember(document, "__complete")) {
        if (!(complete->is_boolean() && complete->get<bool>())) return false;
    }
    for (const std::string& key : permissionSectionKeys()) {
        const Json* section = findMember(document, key);
        if (section == nullptr || !section->is_object()) return false;
        for (const char* right : {"access", "create", "edit", "delete"}) {
            const Json* value = findMember(*section, right);
            if (value == nullptr || !value->is_boolean()) return false;
        }
    }
    return true;
}

}  // namespace

// The order here does not affect a fingerprint, but the set does: after adding a key, documents
// without that section fall back to the raw form and their fingerprints change.
const std::vector<std::string>& permissionSectionKeys() {
    static const std::vector<std::string> keys = {"clients",
                                                  "rental",
                                                  "booking",
                                                  "inventory",
                                                  "workshop",
                                                  "repair",
                                                  "services",
                                                  "parts",
                                                  "shop",
                                                  "employees",
                                                  "payroll",
                                                  "schedule",
                                                  "cash",
                                                  "reports",
                                                  "settings",
                                                  "users",
                                                  "points",
                                                  "export",
                                                  "diagnostics",
                                                  "control_center",
                                                  "control_overview",
                                                  "control_staff",
                                                  "control_users",
                                                  "control_points",
                                                  "control_devices",
                                                  "control_activity",
                                                  "control_settings",
                                                  "control_export",
                                                  "control_diagnostics"};
    return keys;
}

Json permissionsFingerprint(std::string_view permissions) {
    std::optional<Json> document = tryParseJson(permissions);
    if (document && isCompletePermissionDocument(*document)) {
        Json canonical = *document;
        // The marker is optional, so it is dropped: documents that differ only in having it give
        // the same fingerprint.
        canonical.erase("__complete");
        return Json::array({"complete-permissions-v1", sortJsonKeysDeep(canonical)});
    }
    // Spacing counts in this form, so {"a":1} and { "a":1 } differ.
    return Json::array({"raw-permissions-v1", std::string(permissions)});
}

std::string sessionIdentityFingerprint(const SessionUser& user) {
    // The text form wins when both are set; with neither, null holds the place so the later fields
    // keep their positions.
    Json employee = nullptr;
    if (user.employeeText) {
        employee = *user.employeeText;
    } else if (user.employeeNumber) {
        employee = *user.employeeNumber;
    }
    const Json fingerprint =
        Json::array({user.id, user.login, employee, user.role, permissionsFingerprint(user.permissions), user.active});
    return writeCompactJson(fingerprint);
}

}  // namespace nurv
