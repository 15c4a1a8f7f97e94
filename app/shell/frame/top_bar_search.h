#pragma once
// The top bar's suggestions: the running rentals the shell's lists hold,
// then the local hits, as the frame's search field shows them.

#include "cache/records/rental_record.h"
#include "navigation/next_frame/main_window_top_bar.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class LocalSearchService;

// The rentals are the shell's list as it is now (every point's running
// rentals, kept current by the list refreshes), so a keystroke reads
// nothing of them from the database. A search that outlives its search
// service ends with no results. Not itself a coroutine: the rentals are
// copied into the search only for a query long enough to search.
QCoro::Task<std::vector<ShellSearchResult>> searchTopBar(const std::vector<RentalRecord>& runningRentals,
                                                         LocalSearchService* search, std::string query);

}  // namespace nurv
