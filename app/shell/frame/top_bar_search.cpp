/*
 * Filters out short queries, runs the workspace search over a copy of the rentals and converts its
 * hits for the search field.
 */
#include "shell/frame/top_bar_search.h"

#include "core/base/text.h"
#include "shell/frame/palette_search_service.h"
#include "shell/search/local_search_service.h"
#include "shell/search/workspace_search.h"

#include <memory>
#include <utility>

namespace nurv {

namespace {

QCoro::Task<std::vector<ShellSearchResult>> searchTopBarOver(std::vector<RentalRecord> runningRentals,
                                                             LocalSearchService* search, std::string query) {
    // Taken before the wait, because the service may be gone when the search resumes and could not
    // be asked then.
    const std::weak_ptr<const bool> alive = search->lifetime();
    const std::vector<WorkspaceSearchResult> found =
        co_await searchWorkspace(std::move(runningRentals), rentalGroupIdentifier, *search, std::move(query));
    std::vector<ShellSearchResult> shown;
    if (alive.expired()) co_return shown;
    shown.reserve(found.size());
    for (const WorkspaceSearchResult& result : found) shown.push_back(toShellSearchResult(result));
    co_return shown;
}

QCoro::Task<std::vector<ShellSearchResult>> noTopBarResults() { co_return std::vector<ShellSearchResult>(); }

}  // namespace

// The length is counted in code points of the cleaned query, not in bytes: one Cyrillic letter
// takes two bytes in UTF-8 but counts as 1, so it finds nothing.
QCoro::Task<std::vector<ShellSearchResult>> searchTopBar(const std::vector<RentalRecord>& runningRentals,
                                                         LocalSearchService* search, std::string query) {
    // A query too short to search finds nothing: the shell's rentals are
    // not copied for it.
    if (codePointCount(cleanSearchQuery(query)) < 2) return noTopBarResults();
    return searchTopBarOver(runningRentals, search, std::move(query));
}

}  // namespace nurv
