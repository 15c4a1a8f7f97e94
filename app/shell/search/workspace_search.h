#pragma once
// The suggestions of the workspace's search field: the active rentals whose
// client or bike matches, then the local hits, or the placeholder alone.

#include "cache/records/rental_record.h"
#include "shell/search/local_search_hit.h"
#include "shell/search/local_search_service.h"

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kWorkspaceSearchRentalLimit = 5;

// The rental's identifier on the current server interface (its id in the
// next data mode); empty for a rental without one.
using RentalSearchIdentifier = std::function<std::string(const RentalRecord&)>;
std::string rentalGroupIdentifier(const RentalRecord& rental);

// The matching rental groups of the active rental items (one record per
// item), at most five, in order of first appearance: a client name, phone
// or bike name holds the query in any case ("е" and "ё" alike), or the
// phone holds a typed phone's digits (its leading 8 also read as 7). Items without an
// identifier cannot be opened from a suggestion and are left out.
std::vector<WorkspaceSearchResult> matchActiveRentals(const std::vector<RentalRecord>& activeRentals,
                                                      const RentalSearchIdentifier& identifier,
                                                      const std::string& query);

// Nothing for a query under 2 characters; the placeholder alone when nothing
// matched.
QCoro::Task<std::vector<WorkspaceSearchResult>> searchWorkspace(std::vector<RentalRecord> activeRentals,
                                                                RentalSearchIdentifier identifier,
                                                                LocalSearchService& search, std::string query);

}  // namespace nurv
