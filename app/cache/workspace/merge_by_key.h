#pragma once
// The ordered merge of a loaded list with a further page of it, shared by
// the load-more handlers.

#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

// Later values replace earlier ones with the same key, at the earlier one's
// position.
template <typename Record, typename KeyOf>
std::vector<Record> mergeByKey(const std::vector<Record>& loaded, const std::vector<Record>& added, KeyOf keyOf) {
    std::vector<Record> merged;
    std::unordered_map<std::string, std::size_t> positions;
    for (const std::vector<Record>* part : {&loaded, &added}) {
        for (const Record& record : *part) {
            const auto [at, fresh] = positions.try_emplace(keyOf(record), merged.size());
            if (fresh) {
                merged.push_back(record);
            } else {
                merged[at->second] = record;
            }
        }
    }
    return merged;
}

}  // namespace nurv
