#pragma once
// The rules of the services section: its search, category and sort state
// with the stored preferences, the shown rows and their order, the count,
// and the labour time as a duration text.

#include "cache/records/service_record.h"
#include "core/database/ui_preference_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ServiceCatalogScreenState {
    std::string searchText;
    std::string categoryFilter;  // empty: all categories
    std::string sortKey;         // name, category, price, labor_minutes or empty
    bool ascending = true;
    bool operator==(const ServiceCatalogScreenState&) const = default;
};

// The user's four stored values (only "false" is descending); nothing
// without a signed-in user.
void restoreServiceCatalogPreferences(ServiceCatalogScreenState& state, UiPreferenceStore& store);
// All four written together; nothing without a signed-in user.
void storeServiceCatalogPreferences(const ServiceCatalogScreenState& state, UiPreferenceStore& store);
// The same key flips the direction; a new key starts descending for price
// and labour minutes, ascending for name and category.
void applyServiceSortClick(ServiceCatalogScreenState& state, const std::string& key);

// The indexes of the shown services: the stored category only when it is
// among `categoryNames`, the search over the catalogue fields, then the sort
// (ties by id ascending) when a key is set.
std::vector<std::size_t> shownServiceIndexes(const std::vector<ServiceRecord>& services,
                                             const ServiceCatalogScreenState& state,
                                             const std::vector<std::string>& categoryNames);

// "позиций N", or "позиций K из N" when filtered.
std::string servicesCountText(std::size_t shown, std::size_t total);
// "0 мин", "45 мин", "2 ч", "1 ч 30 мин".
std::string formatLaborDuration(std::int64_t minutes);
// The same numeric id, or the same non-empty trimmed `local_ref`.
bool isSameService(const ServiceRecord& a, const ServiceRecord& b);

// A found service's reference: from the next engine its trimmed `local_ref`
// equals the id; else its numeric id written in decimals does (42 matches
// 42, never 420). An empty id matches nothing.
bool serviceMatchesReference(const ServiceRecord& service, const std::string& referenceId, bool fromNextEngine);
// The first service of the list that matches.
std::optional<ServiceRecord> findServiceForSearchHit(const std::vector<ServiceRecord>& services,
                                                     const std::string& referenceId, bool fromNextEngine);

}  // namespace nurv
