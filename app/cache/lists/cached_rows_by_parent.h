#pragma once
// Child rows (rental items, repair lines, booking items) grouped by the
// parent id their payload names, as the joined lists build them in memory.

#include "cache/store/cached_entity_record.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nurv {

// By the payload's parent key as text, trimmed; each group in read order.
using CachedRowsByParent = std::unordered_map<std::string, std::vector<CachedEntityRecord>>;

// Files the row under the text of its payload `parentKey`, trimmed; a row
// whose parent is blank is dropped.
void addRowUnderParent(CachedRowsByParent& groups, std::string_view parentKey, CachedEntityRecord&& row);
// The rows of one parent, empty when it has none.
const std::vector<CachedEntityRecord>& rowsOfParent(const CachedRowsByParent& groups, const std::string& parentId);

}  // namespace nurv
