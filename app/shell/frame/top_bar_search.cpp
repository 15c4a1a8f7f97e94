#include "shell/frame/top_bar_search.h"

#include "shell/frame/palette_search_service.h"
#include "shell/search/local_search_service.h"
#include "shell/search/workspace_search.h"

#include <memory>
#include <utility>

namespace nurv {

QCoro::Task<std::vector<ShellSearchResult>> searchTopBar(std::vector<RentalRecord> runningRentals,
                                                         LocalSearchService* search, std::string query) {
    const std::weak_ptr<const bool> alive = search->lifetime();
    const std::vector<WorkspaceSearchResult> found =
        co_await searchWorkspace(std::move(runningRentals), rentalGroupIdentifier, *search, std::move(query));
    std::vector<ShellSearchResult> shown;
    if (alive.expired()) co_return shown;
    shown.reserve(found.size());
    for (const WorkspaceSearchResult& result : found) shown.push_back(toShellSearchResult(result));
    co_return shown;
}

}  // namespace nurv
