#pragma once
// The index the schedule board looks a bike's rentals and bookings up in:
// each entry with its position in the input, filed by bike id (entries that
// have one) and, for entries without a bike id, by name key among the
// unmatched entries; every entry's position is filed by name key too (a
// position, not a copy: a season's bookings are many).

#include "core/base/text.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

template <typename Entry>
struct ScheduleEntryIndex {
    using Filed = std::vector<std::pair<Entry, std::size_t>>;
    std::map<std::int64_t, Filed> byBikeId;
    std::map<std::string, std::vector<std::size_t>> byName;
    std::map<std::string, Filed> unmatchedByName;

    // By id first; by name only the entries that carry no id.
    Filed entriesOf(std::int64_t bikeId, const std::string& bikeName) const {
        Filed found;
        if (const auto it = byBikeId.find(bikeId); it != byBikeId.end()) found = it->second;
        if (const auto it = unmatchedByName.find(normalizedKey(bikeName)); it != unmatchedByName.end()) {
            found.insert(found.end(), it->second.begin(), it->second.end());
        }
        return found;
    }
};

template <typename Entry>
ScheduleEntryIndex<Entry> indexScheduleEntriesByBike(
    const std::vector<Entry>& entries, const std::function<std::optional<std::int64_t>(const Entry&)>& idOf,
    const std::function<std::string(const Entry&)>& nameOf) {
    ScheduleEntryIndex<Entry> index;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const std::optional<std::int64_t> id = idOf(entry);
        std::string name = normalizedKey(nameOf(entry));
        if (id) index.byBikeId[*id].emplace_back(entry, i);
        if (!id) index.unmatchedByName[name].emplace_back(entry, i);
        index.byName[std::move(name)].push_back(i);
    }
    return index;
}

}  // namespace nurv
