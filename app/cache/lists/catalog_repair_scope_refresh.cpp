/*
 * Reloads the workspace's catalog or repair lists from the entity cache in two phases. Everything
 * is first read into local values; then the scoped point is compared with the one at the start,
 * and only if it is the same are the shared lists replaced and the refresh generation raised. A
 * selected repair is looked up again in the new list.
 */
#include "cache/lists/catalog_repair_scope_refresh.h"

#include "cache/lists/repair_timelines.h"
#include "cache/records/repair_duplicates.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <algorithm>
#include <utility>

namespace nurv {

void runScopedCatalogRefresh(WorkspaceListsShell& shell, const EntityCacheListReader& reader, EntityQueryMemo& memo) {
    const std::optional<RentalPoint> point = shell.scopedPointOfWorkspace();
    const std::string identity = nameOrCodeOfPoint(point);
    std::vector<PartStockRecord> parts = reader.listCachedParts(point, &memo);
    std::vector<ServiceRecord> services = reader.listCachedServices(&memo);
    // Thrown before any list is touched, so the workspace keeps its former lists whole.
    if (nameOrCodeOfPoint(shell.scopedPointOfWorkspace()) != identity) throw StateError(kCatalogScopePointChanged);

    WorkspaceLists& lists = shell.workspaceLists();
    lists.partCount = parts.size();
    // Counted before the parts are moved into the lists; a quantity of exactly 1 is still low
    // stock.
    lists.lowStockPartCount = static_cast<std::size_t>(
        std::count_if(parts.begin(), parts.end(), [](const PartStockRecord& part) { return part.quantity <= 1; }));
    lists.parts = std::move(parts);
    lists.services = std::move(services);
    shell.bumpWorkspaceRefreshGeneration();
}

void runScopedRepairRefresh(WorkspaceListsShell& shell, const EntityCacheListReader& reader, EntityQueryMemo& memo) {
    const std::optional<RentalPoint> point = shell.scopedPointOfWorkspace();
    const std::string identity = nameOrCodeOfPoint(point);
    std::vector<RepairRecord> open = loadAllOpenRepairs(reader, &memo, point);
    const RepairTimelinePage page = loadTerminalRepairTimelinePage(reader, point, &memo);
    if (nameOrCodeOfPoint(shell.scopedPointOfWorkspace()) != identity) throw StateError(kRepairScopePointChanged);

    WorkspaceLists& lists = shell.workspaceLists();
    restartHistoryPaging(lists);
    std::vector<RepairRecord> all = open;
    all.insert(all.end(), page.items.begin(), page.items.end());
    lists.repairs = collapseDuplicateRepairRecords(all);
    // Read before the move below empties the vector. It counts the open repairs as loaded, before
    // duplicates are collapsed.
    lists.openRepairCount = open.size();
    lists.openRepairs = std::move(open);
    lists.repairHistoryCursor = page.nextCursor;
    lists.hasMoreRepairHistory = page.hasMore;
    // Has to follow the assignment of lists.repairs, which it searches. A selection found neither
    // by id nor by local id is cleared.
    lists.selectedRepair = findRepairInList(shell, lists.selectedRepair);
    shell.collectOnlineRequestKeys();
    shell.bumpWorkspaceRefreshGeneration();
}

std::optional<RepairRecord> findRepairInList(WorkspaceListsShell& shell, const std::optional<RepairRecord>& repair) {
    if (!repair) return std::nullopt;
    const std::vector<RepairRecord>& repairs = shell.workspaceLists().repairs;
    // An id of 0 or below identifies nothing, so such a repair goes straight to the local id; so
    // does one whose positive id is not in the list.
    if (repair->id > 0) {
        for (const RepairRecord& candidate : repairs) {
            if (candidate.id == repair->id) return candidate;
        }
    }
    const std::string local = repair->local_repair_id ? trimText(*repair->local_repair_id) : std::string();
    if (local.empty()) return std::nullopt;
    for (const RepairRecord& candidate : repairs) {
        if (candidate.local_repair_id && trimText(*candidate.local_repair_id) == local) return candidate;
    }
    return std::nullopt;
}

}  // namespace nurv
