#pragma once
// The fixed vocabulary of the workspace: section keys, the section catalogue
// of each layout target, the permission section that guards a menu screen,
// and the pages of the control centre with their permission sections.

#include "core/enums/enums_admin.h"
#include "core/enums/enums_navigation.h"
#include "session/access/section_permissions.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// "super_admin_center" for superAdminCenter, else the value name.
std::string appSectionKey(AppSection section);
// The section of a key: "super_admin_center", or a value name compared
// exactly (so "superAdminCenter" too); no trimming or case folding.
std::optional<AppSection> appSectionFromKey(std::string_view key);

struct SectionCatalogEntry {
    std::string_view key;
    std::string_view title;
    std::string_view menuGroup;
    bool cannotBeHidden;
};

// The Windows catalogue (22 rows) for windows, the Android one (7 rows) for
// both Android targets; the order is the default menu order.
const std::vector<SectionCatalogEntry>& sectionCatalogForTarget(NurvLayoutTarget target);
std::set<std::string> catalogSectionKeys(NurvLayoutTarget target);
std::set<std::string> unhideableSectionKeys(NurvLayoutTarget target);
// The catalogue title of a key of the target, or none.
std::optional<std::string_view> catalogSectionTitle(NurvLayoutTarget target, std::string_view key);

// The 29 permission sections in their fixed order, with default titles.
inline const std::array<PermissionSection, kPermissionSectionCount>& permissionSectionTable() {
    return permissionSections();
}
bool isPermissionSectionKey(std::string_view key);

// The permission section that guards the screen a menu entry opens (20
// rows); none for home, help, analytics, partners.
std::optional<std::string_view> screenPermissionKeys(std::string_view screenKey);

// The control centre page of a page key ("shift_settings", "catalogs"...).
std::optional<ControlCentreSection> controlCentreSectionByCenterKey(std::string_view centerKey);
// The permission section that grants a page key (12 rows).
std::optional<std::string_view> controlCentrePermissionKeys(std::string_view centerKey);

}  // namespace nurv
