/*
 * Builds and edits the state value that the rentals section filters, sorts and zooms by. Opening
 * takes two steps: the start values come first, then the user's stored values are loaded into a
 * map and laid over them, with two fields of the state deciding which stored values are passed
 * over. Later edits change the state in place and save nothing themselves; storing is a separate
 * call that goes through the filters struct.
 */
#include "rentals/screens/list/rentals_screen_state.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace nurv {
namespace {

// Falls back to the moment itself when no instant comes back for the zeroed fields, so the result
// still lies on the same local day.
Instant localMidnight(const Instant& moment) {
    CalendarFields f = moment.toLocal().fields();
    f.hour = f.minute = f.second = f.microsecond = 0;
    return Instant::fromLocalFields(f).value_or(moment.toLocal());
}

// Accepts a number only when it fills the whole trimmed text: " 1.5 " gives 1.5, while "1.5x"
// gives nothing. The finite check matters because from_chars also parses "inf" and "nan", and a
// NaN would pass through the zoom clamp.
std::optional<double> readNumber(const std::string& text) {
    const std::string t = trimText(text);
    if (t.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

RentalsScreenState openingRentalsScreenState(const Clock& clock, const std::string& initialStatus,
                                             const UiPreferenceStore& store) {
    RentalsScreenState state;
    state.now = clock.now().toLocal();
    state.boardDay = localMidnight(state.now);
    // Kept besides the filter itself, since applying the stored values later checks it to leave
    // the caller's status in place.
    state.initialStatus = trimText(initialStatus);
    if (!state.initialStatus.empty()) state.statusFilter = state.initialStatus;
    const std::string today = formatDateDayMonthYear(state.now);
    // Each end falls back to today on its own, and only when no value is read; an empty string
    // that is read stays as an open end.
    state.dateFrom = store.readListFilterValue("rental.date.from").value_or(today);
    state.dateTo = store.readListFilterValue("rental.date.to").value_or(today);
    return state;
}

StoredRentalListValues loadStoredRentalListValues(UiPreferenceStore& store) {
    StoredRentalListValues values;
    if (!store.boundUser()) return values;
    const std::vector<std::string> names(std::begin(kStoredRentalListNames), std::end(kStoredRentalListNames));
    store.loadUserViewPreferences(names);
    for (const std::string& name : names) {
        // A name without a value stays out of the map, which keeps "not stored" distinct from
        // "stored as empty".
        if (std::optional<std::string> value = store.readUserViewPreference(name)) values[name] = *value;
    }
    return values;
}

void applyStoredRentalListValues(RentalsScreenState& state, const StoredRentalListValues& stored) {
    const auto find = [&](const char* name) -> std::optional<std::string> {
        const auto it = stored.find(name);
        return it == stored.end() ? std::nullopt : std::optional(it->second);
    };
    if (auto view = find("rental.view")) state.viewMode = *view;
    if (!state.activeRequestApplied) {
        // A missing search clears the current one, whereas a missing status, view or sort leaves
        // the current value alone.
        state.searchText = find("rental.search").value_or(std::string());
        state.appliedSearch = state.searchText;
        if (state.initialStatus.empty()) {
            if (auto status = find("rental.status")) state.statusFilter = *status;
        }
    }
    if (auto key = find("rental.sort.key")) state.sortKey = *key == "busy" ? "status" : *key;
    if (auto asc = find("rental.sort.asc")) state.ascending = *asc != "false";
    // Missing or unreadable text keeps the current zoom, and the clamp runs in every case: "9"
    // becomes 2.5, "abc" leaves 1.0.
    double zoom = state.zoom;
    if (auto text = find("rental.schedule.zoom")) zoom = readNumber(*text).value_or(zoom);
    state.zoom = std::clamp(zoom, kRentalBoardMinZoom, kRentalBoardMaxZoom);
}

RentalListFilters rentalListFiltersOf(const RentalsScreenState& state) {
    RentalListFilters filters;
    filters.viewMode = state.viewMode;
    filters.search = state.appliedSearch;
    filters.statusKey = state.statusFilter;
    filters.dateFrom = state.dateFrom;
    filters.dateTo = state.dateTo;
    filters.sortKey = state.sortKey;
    filters.sortAscending = state.ascending;
    filters.scheduleZoom = state.zoom;
    filters.switchedToActiveByShell = state.activeRequestApplied;
    return filters;
}

// Both search fields take the one value the filters carry, so text typed but not applied does not
// survive the round trip. The clock values and the initial status are left as they were.
void takeRentalListFilters(RentalsScreenState& state, const RentalListFilters& filters) {
    state.viewMode = filters.viewMode;
    state.searchText = filters.search;
    state.appliedSearch = filters.search;
    state.statusFilter = filters.statusKey;
    state.dateFrom = filters.dateFrom;
    state.dateTo = filters.dateTo;
    state.sortKey = filters.sortKey;
    state.ascending = filters.sortAscending;
    state.zoom = filters.scheduleZoom;
    state.activeRequestApplied = filters.switchedToActiveByShell;
}

void storeRentalListState(const RentalsScreenState& state, UiPreferenceStore& store) {
    if (!store.boundUser()) return;
    saveRentalListFilters(store, rentalListFiltersOf(state));
}

// Compares local calendar days, not elapsed time: 23:59 and 00:01 two minutes later are different
// days.
bool boardDayIsCurrent(const RentalsScreenState& state) {
    const CalendarFields a = state.boardDay.toLocal().fields();
    const CalendarFields b = state.now.toLocal().fields();
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

void setRentalSearch(RentalsScreenState& state, const std::string& text) {
    state.searchText = text;
    state.appliedSearch = text;
}

void resetRentalFilters(RentalsScreenState& state) {
    state.searchText.clear();
    state.appliedSearch.clear();
    state.statusFilter.clear();
    state.dateFrom.clear();
    state.dateTo.clear();
}

void showTodayRentals(RentalsScreenState& state, const Instant& now) {
    // Has to run before the dates are set, as it clears them too.
    resetRentalFilters(state);
    state.dateFrom = formatDateDayMonthYear(now.toLocal());
    state.dateTo = state.dateFrom;
}

void applyQuickStatusFilter(RentalsScreenState& state, RentalQuickFilter button, const Instant& now) {
    std::string status;
    switch (button) {
        case RentalQuickFilter::all:
        case RentalQuickFilter::reset:
            resetRentalFilters(state);
            return;
        case RentalQuickFilter::today:
            showTodayRentals(state, now);
            return;
        case RentalQuickFilter::active:
            status = "rental_active";
            break;
        case RentalQuickFilter::late:
            status = "rental_late";
            break;
        case RentalQuickFilter::unpaid:
            status = "rental_unpaid";
            break;
        case RentalQuickFilter::closed:
        case RentalQuickFilter::history:
            status = "rental_closed";
            break;
    }
    // Reset first, then the status, or the reset would wipe it. The dates stay empty, so these
    // buttons are not limited to a period.
    resetRentalFilters(state);
    state.statusFilter = status;
}

// The direction of the column left behind is not remembered. From the default "start" descending,
// a click on "start" turns it ascending; going to another column and back begins again with the
// direction the rule gives for "start".
void sortRentalListBy(RentalsScreenState& state, const std::string& key) {
    if (key == state.sortKey) {
        state.ascending = !state.ascending;
        return;
    }
    state.sortKey = key;
    state.ascending = rentalSortStartsAscending(key);
}

}  // namespace nurv
