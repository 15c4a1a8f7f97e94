#include "core/search/prepared_text_cache.h"

namespace nurv {

const PreparedSearchText& PreparedTextCache::prepared(const std::string& value) {
    const auto found = positions_.find(value);
    if (found != positions_.end()) {
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->second;
    }
    if (entries_.size() >= kPreparedTextCacheLimit) {
        positions_.erase(entries_.back().first);
        entries_.pop_back();
    }
    entries_.emplace_front(value, prepareSearchText({value}));
    positions_.emplace(value, entries_.begin());
    return entries_.front().second;
}

PreparedSearchText PreparedTextCache::preparedRow(const std::vector<std::optional<std::string>>& fields) {
    PreparedSearchText row;
    for (const auto& field : fields) {
        if (!field) continue;
        const PreparedSearchText& part = prepared(*field);
        row.tokens.insert(row.tokens.end(), part.tokens.begin(), part.tokens.end());
        row.compactFields.insert(row.compactFields.end(), part.compactFields.begin(), part.compactFields.end());
    }
    return row;
}

}  // namespace nurv
