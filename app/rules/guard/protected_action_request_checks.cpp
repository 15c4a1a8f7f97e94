/*
 * Prepares the request that rule evaluation reads, from values its caller supplies. Section rights
 * become permission names for the action, and the checked builder tests the raw fields before it
 * normalises and copies them, so a field that breaks a limit throws before a request exists.
 * Account roles pass through one mapping that folds the employee words into a single role.
 */
#include "rules/guard/protected_action_request_checks.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <QString>

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace nurv {

namespace {

constexpr int kProtectedRequestFieldLimit = 256;
constexpr std::size_t kProtectedRequestPermissionLimit = 128;

// At most 256 UTF-16 code units, none below 32 nor 127.
bool isBoundedSafeScalar(const std::string& text) {
    // Length is counted after decoding, so 200 Cyrillic letters pass although they take 400 bytes,
    // while a character outside the basic plane counts twice. Empty text passes.
    const QString units = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (units.size() > kProtectedRequestFieldLimit) return false;
    return std::none_of(units.begin(), units.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

void requireBoundedSafeScalar(const std::string& text, const char* label) {
    if (!isBoundedSafeScalar(text))
        throw ArgumentError(std::string(label) + " exceeds its bounded safe scalar contract.");
}

// Compared with the output of normalizedKey, so a word added here must already be in that form or
// it would never match.
constexpr std::array<std::string_view, 6> kEmployeeRoleWords = {"user",    "employee",  "staff",
                                                                "manager", "сотрудник", "менеджер"};

}  // namespace

std::string protectedRuleRoleOf(const std::string& accountRole) {
    std::string role = normalizedKey(accountRole);
    if (std::find(kEmployeeRoleWords.begin(), kEmployeeRoleWords.end(), role) != kEmployeeRoleWords.end())
        return "employee";
    return role;
}

std::vector<std::string> requestPermissionsFor(ProtectedAction action, const ProtectedSectionRights& rights) {
    const std::string domain = protectedActionDomain(action) == RuleDomain::rental ? "rental" : "repair";
    std::vector<std::string> permissions;
    // Depends on the view right alone: rentalClose with the edit right but no view right gives
    // just "rental.edit".
    if (rights.view) permissions.push_back(domain + ".access");
    // With no default, the compiler can warn about an action left out; such an action would get
    // the access permission at most.
    switch (action) {
        case ProtectedAction::rentalCreate:
        case ProtectedAction::repairCreate:
            if (rights.create) permissions.push_back(domain + ".create");
            break;
        case ProtectedAction::rentalEdit:
        case ProtectedAction::rentalClose:
        case ProtectedAction::rentalReopen:
        case ProtectedAction::repairEdit:
        case ProtectedAction::repairStatusChange:
        case ProtectedAction::repairIssue:
        case ProtectedAction::repairReopen:
            if (rights.edit) permissions.push_back(domain + ".edit");
            break;
        case ProtectedAction::rentalDelete:
        case ProtectedAction::repairDelete:
            if (rights.remove) permissions.push_back(domain + ".delete");
            break;
        case ProtectedAction::rentalView:
        case ProtectedAction::rentalCancel:
        case ProtectedAction::repairView:
            break;
    }
    return permissions;
}

ProtectedActionRequest checkedProtectedActionRequest(RuleDomain domain, const std::string& action,
                                                     const std::string& role, const std::string& status, Instant time,
                                                     const std::optional<std::string>& pointId,
                                                     const std::vector<std::string>& permissions) {
    requireBoundedSafeScalar(action, "context action");
    requireBoundedSafeScalar(role, "context role");
    requireBoundedSafeScalar(status, "context status");
    if (pointId) requireBoundedSafeScalar(*pointId, "context point ID");
    // Counts the entries as given, repeats and blanks included, so 129 copies of one permission
    // throw.
    if (permissions.size() > kProtectedRequestPermissionLimit)
        throw ArgumentError("Context permissions exceed the count limit.");
    for (const std::string& permission : permissions) requireBoundedSafeScalar(permission, "context permission");

    ProtectedActionRequest request;
    request.domain = domain;
    // Copied as given, case and spaces included, unlike the role, status and point id.
    request.action = action;
    request.role = protectedRuleRoleOf(role);
    request.status = normalizedKey(status);
    request.time = time.toUtc();
    if (pointId) request.point_id = normalizedKey(*pointId);
    // The set both sorts and drops repeats: " Rental.Edit", "rental.edit" and " " leave one entry,
    // "rental.edit".
    std::set<std::string> normalized;
    for (const std::string& permission : permissions) {
        std::string key = normalizedKey(permission);
        if (!key.empty()) normalized.insert(std::move(key));
    }
    request.permissions.assign(normalized.begin(), normalized.end());
    return request;
}

}  // namespace nurv
