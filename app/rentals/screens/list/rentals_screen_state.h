#pragma once
// The rentals section's own view state: search, dates, status filter, view
// mode, sort and board zoom; what it restores from the user's stored values
// when it opens, what it stores on every change, and the quick filter
// buttons.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/database/ui_preference_store.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "ui/screen_state/screen_input_rules.h"

#include <map>
#include <optional>
#include <string>

namespace nurv {

inline constexpr double kRentalBoardMinZoom = 0.55;
inline constexpr double kRentalBoardMaxZoom = 2.5;

struct RentalsScreenState {
    std::string searchText;
    std::string appliedSearch;
    std::string dateFrom;
    std::string dateTo;
    std::string statusFilter;
    std::string viewMode = "list";
    std::string sortKey = "start";
    bool ascending = false;
    double zoom = 1.0;
    Instant now;
    Instant boardDay;
    // Set when the shell asked the section to show the active rentals.
    bool activeRequestApplied = false;
    // The status filter the caller opened the section with, when not empty.
    std::string initialStatus;

    RentalListFilter filter() const { return {appliedSearch, dateFrom, dateTo, statusFilter}; }
};

// The start values: now, the board day at local midnight, the given status
// filter when not empty, and the stored date range (else today).
RentalsScreenState openingRentalsScreenState(const Clock& clock, const std::string& initialStatus,
                                             const UiPreferenceStore& store);

// The six stored names read when the section opens.
inline const char* const kStoredRentalListNames[] = {"rental.view",     "rental.search",   "rental.status",
                                                     "rental.sort.key", "rental.sort.asc", "rental.schedule.zoom"};
using StoredRentalListValues = std::map<std::string, std::string>;

// Loads the names for the signed-in user; empty without one.
StoredRentalListValues loadStoredRentalListValues(UiPreferenceStore& store);
// Applies what was stored, in one step: view; search and status unless an
// outside request came first (status also not when the caller gave one);
// sort key ("busy" reads "status"); direction (only "false" is descending);
// zoom limited to 0.55..2.5.
void applyStoredRentalListValues(RentalsScreenState& state, const StoredRentalListValues& stored);

// The state as the shell's requests and the stored filters see it, and back.
RentalListFilters rentalListFiltersOf(const RentalsScreenState& state);
void takeRentalListFilters(RentalsScreenState& state, const RentalListFilters& filters);
// Stores the state with `saveRentalListFilters`; nothing without a signed-in
// user.
void storeRentalListState(const RentalsScreenState& state, UiPreferenceStore& store);

// Both dates fall on the same calendar day.
bool boardDayIsCurrent(const RentalsScreenState& state);

enum class RentalQuickFilter { all, today, active, late, unpaid, closed, reset, history };
// The typed search text, applied at once.
void setRentalSearch(RentalsScreenState& state, const std::string& text);
// No search, no status and no dates.
void resetRentalFilters(RentalsScreenState& state);
// No search and no status; both dates today.
void showTodayRentals(RentalsScreenState& state, const Instant& now);
// Clears the search, then sets status and dates as the button says.
void applyQuickStatusFilter(RentalsScreenState& state, RentalQuickFilter button, const Instant& now);

// A click on a column: the same column reverses, another starts in its
// own direction.
void sortRentalListBy(RentalsScreenState& state, const std::string& key);

}  // namespace nurv
