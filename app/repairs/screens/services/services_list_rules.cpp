/*
 * Turns the search, category and sort state of the services table into a list of row indexes, and
 * moves that state to and from the signed-in user's preferences. Filtering runs first and sorting
 * second. The result holds positions in the caller's own service vector, so it is valid only until
 * that vector changes. The rest are small helpers without state: count and duration texts, and the
 * tests for whether two records, or a record and a reference, mean the same service.
 */
#include "repairs/screens/services/services_list_rules.h"

#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "repairs/operations/catalog/service_labour_minutes.h"
#include "shell/lists/catalog_list_search_fields.h"
#include "shell/lists/list_filter_preferences.h"

#include <algorithm>

namespace nurv {

// Without a user the state stays as the caller passed it. With one, a value that was not stored
// becomes an empty text: no search, all categories, list order.
void restoreServiceCatalogPreferences(ServiceCatalogScreenState& state, UiPreferenceStore& store) {
    if (!store.boundUser()) return;
    const std::vector<std::string>& names = list_filters::servicesNames();
    store.loadUserViewPreferences(names);
    const auto read = [&store](const char* name) { return store.readUserViewPreference(name); };
    state.searchText = read(list_filters::kServicesSearch).value_or(std::string());
    state.categoryFilter = read(list_filters::kServicesCategory).value_or(std::string());
    state.sortKey = read(list_filters::kServicesSortKey).value_or(std::string());
    // A missing value differs from "false" too, so the direction is ascending until a descending
    // sort has been stored.
    state.ascending = read(list_filters::kServicesSortAsc) != std::optional<std::string>("false");
}

void storeServiceCatalogPreferences(const ServiceCatalogScreenState& state, UiPreferenceStore& store) {
    if (!store.boundUser()) return;
    store.saveUserViewPreferences({{list_filters::kServicesSearch, state.searchText},
                                   {list_filters::kServicesCategory, state.categoryFilter},
                                   {list_filters::kServicesSortKey, state.sortKey},
                                   {list_filters::kServicesSortAsc, state.ascending ? "true" : "false"}});
}

// From "name" ascending, a click on "price" gives price descending, and a second click on it price
// ascending.
void applyServiceSortClick(ServiceCatalogScreenState& state, const std::string& key) {
    if (key == state.sortKey) {
        state.ascending = !state.ascending;
        return;
    }
    state.sortKey = key;
    state.ascending = !(key == "price" || key == "labor_minutes");
}

std::vector<std::size_t> shownServiceIndexes(const std::vector<ServiceRecord>& services,
                                             const ServiceCatalogScreenState& state,
                                             const std::vector<std::string>& categoryNames) {
    // A stored category that is no longer offered is ignored here but stays in the state.
    // Filtering by it would hide rows for a choice the user cannot see in the list.
    const bool categoryKnown = !state.categoryFilter.empty() && std::find(categoryNames.begin(), categoryNames.end(),
                                                                          state.categoryFilter) != categoryNames.end();
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < services.size(); ++i) {
        const ServiceRecord& service = services[i];
        if (!matchesSearchQuery(state.searchText, serviceCatalogSearchFields(service))) continue;
        if (categoryKnown && categoryLabelOrNone(service) != state.categoryFilter) continue;
        shown.push_back(i);
    }
    if (state.sortKey.empty()) return shown;
    const std::string& key = state.sortKey;
    // Answers below, equal to or above 0 for ascending order. A key not handled here makes all
    // rows equal, which leaves them in id order.
    const auto compare = [&key](const ServiceRecord& a, const ServiceRecord& b) {
        if (key == "name") return compareUtf16(toLowerText(trimText(a.name)), toLowerText(trimText(b.name)));
        if (key == "category")
            return compareUtf16(toLowerText(categoryLabelOrNone(a)), toLowerText(categoryLabelOrNone(b)));
        if (key == "price") return a.price < b.price ? -1 : (b.price < a.price ? 1 : 0);
        if (key == "labor_minutes") {
            const std::int64_t x = serviceLaborMinutes(a), y = serviceLaborMinutes(b);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        return 0;
    };
    std::stable_sort(shown.begin(), shown.end(), [&](std::size_t x, std::size_t y) {
        int c = compare(services[x], services[y]);
        // Reduced to -1, 0 or 1 before the sign is turned, because negating the smallest int would
        // overflow.
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
        if (!state.ascending) c = -c;
        if (c != 0) return c < 0;
        // The tie-break comes after the direction: ids 7 and 3 at the same price show as 3, 7 both
        // ascending and descending.
        return services[x].id < services[y].id;
    });
    return shown;
}

std::string servicesCountText(std::size_t shown, std::size_t total) {
    if (shown == total) return "позиций " + std::to_string(total);
    return "позиций " + std::to_string(shown) + " из " + std::to_string(total);
}

// Hours are not folded into days: 1500 minutes give "25 ч".
std::string formatLaborDuration(std::int64_t minutes) {
    if (minutes <= 0) return "0 мин";
    if (minutes < 60) return std::to_string(minutes) + " мин";
    const std::int64_t hours = minutes / 60, rest = minutes % 60;
    if (rest == 0) return std::to_string(hours) + " ч";
    return std::to_string(hours) + " ч " + std::to_string(rest) + " мин";
}

// Two records without a `local_ref` match by id alone; without the empty check they would all
// count as one service.
bool isSameService(const ServiceRecord& a, const ServiceRecord& b) {
    if (a.id == b.id) return true;
    const std::string x = trimText(a.local_ref.value_or(std::string()));
    return !x.empty() && x == trimText(b.local_ref.value_or(std::string()));
}

// The numeric id is compared as text, so " 42 " matches 42 after trimming and "042" does not.
bool serviceMatchesReference(const ServiceRecord& service, const std::string& referenceId, bool fromNextEngine) {
    const std::string id = trimText(referenceId);
    if (id.empty()) return false;
    if (fromNextEngine) return trimText(service.local_ref.value_or(std::string())) == id;
    return std::to_string(service.id) == id;
}

std::optional<ServiceRecord> findServiceForSearchHit(const std::vector<ServiceRecord>& services,
                                                     const std::string& referenceId, bool fromNextEngine) {
    for (const ServiceRecord& service : services)
        if (serviceMatchesReference(service, referenceId, fromNextEngine)) return service;
    return std::nullopt;
}

}  // namespace nurv
