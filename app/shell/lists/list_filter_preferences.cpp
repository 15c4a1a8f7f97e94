/*
 * Reads list filters back from a map of stored texts and gives the names that belong to each list.
 * The typed readers all go through stored, so each of them settles for itself what an absent value
 * means.
 */
#include "shell/lists/list_filter_preferences.h"

#include "core/base/text.h"

namespace nurv::list_filters {

const std::vector<std::string>& servicesNames() {
    static const std::vector<std::string> names = {kServicesSearch, kServicesCategory, kServicesSortKey,
                                                   kServicesSortAsc};
    return names;
}
const std::vector<std::string>& repairNames() {
    static const std::vector<std::string> names = {kRepairSearch, kRepairStatus, kRepairEmployee, kRepairSortKey,
                                                   kRepairSortAsc};
    return names;
}

std::optional<std::string> StoredListFilters::stored(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::string StoredListFilters::text(const std::string& name, const std::string& fallback) const {
    return stored(name).value_or(fallback);
}

// An absent value compares unequal to "false", so the order is ascending unless exactly that text
// is stored; flagSet is the reverse and needs exactly "true".
bool StoredListFilters::ascending(const std::string& name) const { return stored(name) != "false"; }

bool StoredListFilters::flagSet(const std::string& name) const { return stored(name) == "true"; }

std::string StoredListFilters::repairSortKey() const {
    // Compared in normalized form; "due" and "payment_status" are mapped to the keys "accepted"
    // and "payment", and other keys pass through normalized.
    const std::string key = normalizedKey(text(kRepairSortKey));
    if (key == "due") return "accepted";
    if (key == "payment_status") return "payment";
    return key;
}

std::string StoredListFilters::statusFilter(const std::string& name, const std::string& screenStatus) const {
    // A status given by the screen wins over the stored one, which is read only when the screen
    // names none.
    if (!screenStatus.empty()) return screenStatus;
    return text(name, screenStatus);
}

}  // namespace nurv::list_filters
