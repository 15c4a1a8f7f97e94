#pragma once
// The permission step of the signed-in user's authority refresh: the stored
// permission text updated with the newer cached permission rows, turned into
// the effective rights of the 29 sections and marked complete.

#include "core/base/json.h"
#include "session/store/user_authority_rows.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The cached permission rows changed after the snapshot time (all of them
// without one), in cache order.
std::vector<Json> permissionRowsNewerThan(const std::vector<Json>& rows, const std::optional<std::string>& snapshotAt);

// The stored permission sections (a JSON object; any other text gives none)
// with each newer row's section replaced by its can_access, can_create,
// can_edit and can_delete, or removed by a delete row.
Json rawPermissionsForRefresh(std::string_view storedPermissions, const std::vector<Json>& newerRows);

// The effective map of the raw permissions and the role with "__complete"
// set to true: the text stored as the user's permissions.
std::string refreshedUserPermissionsText(std::string_view storedPermissions, const UserAuthorityRows& rows,
                                         std::string_view role);

}  // namespace nurv
