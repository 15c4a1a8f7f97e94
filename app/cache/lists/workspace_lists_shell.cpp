/*
 * Derives the comparison text of a rental point and resets the loading state that the rental and
 * repair histories share.
 */
#include "cache/lists/workspace_lists_shell.h"

#include "core/base/text.h"

namespace nurv {

std::string nameOrCodeOfPoint(const std::optional<RentalPoint>& point) {
    if (!point) return {};
    std::string id = point->external_id ? trimText(*point->external_id) : std::string();
    // A blank external id counts as missing, so the name stands in.
    if (!id.empty()) return toLowerText(id);
    return toLowerText(trimText(point->name));
}

void restartHistoryPaging(WorkspaceLists& lists) {
    ++lists.historyGeneration;
    lists.loadingMoreRentalHistory = false;
    lists.loadingMoreRepairHistory = false;
}

}  // namespace nurv
