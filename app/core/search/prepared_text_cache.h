#pragma once
// Prepared search texts of single field values, at most 512, least recently
// used dropped first: long lists repeat categories and point names, which are
// then prepared once.

#include "core/search/search_query_matcher.h"

#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

inline constexpr std::size_t kPreparedTextCacheLimit = 512;

class PreparedTextCache {
public:
    const PreparedSearchText& prepared(const std::string& value);
    // The row's prepared text made field by field through the cache; equal to
    // prepareSearchText of the same fields.
    PreparedSearchText preparedRow(const std::vector<std::optional<std::string>>& fields);

    std::size_t size() const { return entries_.size(); }
    bool contains(const std::string& value) const { return positions_.count(value) != 0; }

private:
    using Entry = std::pair<std::string, PreparedSearchText>;
    std::list<Entry> entries_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> positions_;
};

}  // namespace nurv
