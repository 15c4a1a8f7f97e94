#pragma once
// The reloads of the catalog and repairs scopes of the workspace from the
// entity cache for the scoped point, applied only when the point did not
// change while they read.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/workspace_lists_shell.h"

#include <optional>

namespace nurv {

inline constexpr const char* kCatalogScopePointChanged = "Point changed during scoped catalog refresh";
inline constexpr const char* kRepairScopePointChanged = "Point changed during scoped repair refresh";

// Parts and services of the scoped point.
void runScopedCatalogRefresh(WorkspaceListsShell& shell, const EntityCacheListReader& reader, EntityQueryMemo& memo);
// Every open repair and the first page of finished ones; raises the repair
// history generation so a running load-more request drops its page.
void runScopedRepairRefresh(WorkspaceListsShell& shell, const EntityCacheListReader& reader, EntityQueryMemo& memo);

// The repair of the shell's repair list with the same id (above 0), else
// (a local row the server's replaced) with the same trimmed local repair id;
// none when nothing matches.
std::optional<RepairRecord> findRepairInList(WorkspaceListsShell& shell, const std::optional<RepairRecord>& repair);

}  // namespace nurv
