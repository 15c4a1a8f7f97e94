#pragma once
// The rights matrix of a user account as the account editor changes it and
// the users service receives it: section key to the four flags, the 29
// sections that carry rights, the rules that bind each section's flags, the
// 29 rows sent to the server, and the role words of accounts.

#include "core/base/json.h"
#include "session/access/section_permissions.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// A missing key counts as all four flags off.
using SectionRightsMatrix = std::map<std::string, SectionPermission, std::less<>>;

struct RightsSection {
    std::string key;
    std::string label;
};

// The 29 sections in their fixed order.
const std::vector<RightsSection>& rightsSectionList();
// The ten sections of the control centre (access flag only).
const std::vector<std::string>& controlCentreSectionKeys();
bool isControlCentreSectionKey(std::string_view key);

// The 29 entries of the stored permissions text (parseSectionPermissions).
SectionRightsMatrix rightsMatrixFromPermissions(std::string_view permissionsText);
// The entry of a key; all off when missing.
SectionPermission sectionRightOf(const SectionRightsMatrix& matrix, std::string_view key);

// The matrix with one section's entry replaced under that section's rules;
// unchanged unless the signed-in role is a super-administrator word.
SectionRightsMatrix setSectionRight(const SectionRightsMatrix& matrix, std::string_view key, SectionPermission wanted,
                                    std::string_view signedInRole);
// The 29 rows {section, can_access, can_create, can_edit, can_delete}.
Json permissionRowsForServer(const SectionRightsMatrix& matrix);
// The matrix as those rows carry it (shop always open, control sections
// with access only): what a server that kept the rows answers.
SectionRightsMatrix rightsMatrixAsSent(const SectionRightsMatrix& matrix);
// The same four flags for each of the 29 keys; other keys are ignored.
bool sameSectionRights(const SectionRightsMatrix& a, const SectionRightsMatrix& b);

// The role word the next backend's server takes: super_admin, admin,
// manager, partner or employee.
std::string normaliseServerRole(std::string_view role);
// False for partner, admin, super_admin and superadmin (dashes as "_").
bool roleNeedsEmployee(std::string_view role);

}  // namespace nurv
