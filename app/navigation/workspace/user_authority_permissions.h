#pragma once
// The permission rows of the signed-in user's authority refresh: the cached
// rows newer than the snapshot, and the stored permission sections updated
// with them.

#include "core/base/json.h"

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

}  // namespace nurv
