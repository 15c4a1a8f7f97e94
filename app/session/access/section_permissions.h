#pragma once
// The 29 permission sections, the rights of one section and the complete
// permission map that a permissions text stands for; the permissions text
// built from the server's per-section rows; the map normalised for a role.
// All functions are pure and never fail.

#include "core/base/json.h"
#include "core/enums/enums_navigation.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct LoginRecord;

struct SectionPermission {
    bool access = false;
    bool create = false;
    bool edit = false;
    bool delete_ = false;

    static constexpr SectionPermission none() { return {}; }
    static constexpr SectionPermission all() { return {true, true, true, true}; }
    friend bool operator==(const SectionPermission&, const SectionPermission&) = default;
};

struct PermissionSection {
    std::string_view key;
    std::string_view label;
    bool control;  // a page of the super-administrator control centre
};

inline constexpr std::size_t kPermissionSectionCount = 29;

// The catalog in its fixed order: 19 workspace sections, then the ten
// control sections.
const std::array<PermissionSection, kPermissionSectionCount>& permissionSections();
// The catalog position of a key, or none.
std::optional<std::size_t> permissionSectionIndex(std::string_view key);

// The rights of all 29 sections in catalog order.
class SectionPermissionMap {
public:
    // The rights of a section key (exact key), or none for an unknown key.
    std::optional<SectionPermission> find(std::string_view key) const;
    SectionPermission& at(std::size_t index) { return rights_[index]; }
    const SectionPermission& at(std::size_t index) const { return rights_[index]; }
    // {key: {"access", "create", "edit", "delete"}} in catalog order.
    Json toJson() const;
    friend bool operator==(const SectionPermissionMap&, const SectionPermissionMap&) = default;

private:
    std::array<SectionPermission, kPermissionSectionCount> rights_{};
};

// Reads a permissions text: empty, "{}" or "admin" give the fixed rules; a
// JSON object gives its sections (a "__complete": true object grants only
// what it lists); any other text grants nothing at all.
SectionPermissionMap parseSectionPermissions(std::string_view text);

// The permissions text of a user from the cached server permission rows
// (payloads with "section", "can_access", "can_create", "can_edit",
// "can_delete"): "admin" for a super-administrator word, "{}" without rows.
std::string permissionsTextFromRows(std::string_view role, const std::vector<Json>& rowPayloads);

// The permission key of a workspace section; none for home, help, analytics,
// partners and superAdminCenter.
std::optional<std::string_view> sectionPermissionKey(AppSection section);

// A section map reduced to the 29 keys (keys trimmed and lower-cased; a
// right is granted only by the boolean true), or every right for a
// super-administrator role; "shop" always gets access and create, and
// "clients" with access also gets edit.
Json normalizePermissionMapForRole(const Json& sections, std::string_view role);

// The signed-in user's rights for a key (used exactly as passed): none
// without a user or for a partner, all for a super-administrator word, else
// the entry of the parsed permissions text.
SectionPermission sectionPermissionFor(const LoginRecord* login, std::string_view key);
bool canViewSection(const LoginRecord* login, std::string_view key);
// Access and the right itself.
bool canCreateInSection(const LoginRecord* login, std::string_view key);
bool canEditInSection(const LoginRecord* login, std::string_view key);
bool canDeleteInSection(const LoginRecord* login, std::string_view key);
// A payout or an advance from the cash: adding in both the cash and the
// payroll.
bool canPaySalaryFromCash(const LoginRecord* login);

}  // namespace nurv
