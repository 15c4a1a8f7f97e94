#pragma once
// The status words and the number search that the inventory list and the
// bike pickers share: a status domain's choices under the organisation's
// status labels, the status filter, a unit's availability label, the search
// fields of a query and the rank of an inventory number's match.

#include "cache/records/inventory_item_record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// The status filter of the units waiting for sync.
inline constexpr const char* kInventoryPendingFilter = "pending";

struct StatusOption {
    std::string value;
    std::string label;
    bool operator==(const StatusOption&) const = default;
};

// The (value, label) pairs of a status domain: `values` holds (key, value)
// in its own order. With an active status profile the keys follow the
// profile's entry order (unlisted keys after, in their order) and take the
// profile's label; else the default label, else the key.
std::vector<StatusOption> statusChoiceOptions(const std::string& domain,
                                              const std::vector<std::pair<std::string, std::string>>& values,
                                              const std::map<std::string, std::string>& defaultLabels);

// An empty filter; for "pending" a unit with a local state or classified
// pending; otherwise the unit's classification equals the filter.
bool inventoryStatusFilterMatches(const InventoryItemRecord& unit, const std::string& statusFilter);

// The availability label: "Очередь" for a unit waiting for sync, the
// inventory status labels, a Cyrillic status text as it is, else "Занят".
std::string bikeStatusLabel(const InventoryItemRecord& unit);

// For an all-digit query the number as plain and padded text (none without
// a number of at least 1), else the name.
std::vector<std::optional<std::string>> inventorySearchFields(const InventoryItemRecord& unit,
                                                              const std::string& query);

// 0 for a number (plain or padded) equal to the digits of the search, 1 for
// one starting with them, 2 for one containing them, 3 otherwise (and for a
// search that is not all digits or a number below 1).
int inventoryNumberMatchRank(const std::optional<std::int64_t>& number, const std::string& searchText);

// The query is all digits (and not empty).
bool isDigitsOnlyQuery(const std::string& text);

}  // namespace nurv
