#include "cache/lists/cached_rows_by_parent.h"

#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <utility>

namespace nurv {

void addRowUnderParent(CachedRowsByParent& groups, std::string_view parentKey, CachedEntityRecord&& row) {
    std::string parentId = trimText(payloadText(row, parentKey));
    if (!parentId.empty()) groups[std::move(parentId)].push_back(std::move(row));
}

const std::vector<CachedEntityRecord>& rowsOfParent(const CachedRowsByParent& groups, const std::string& parentId) {
    static const std::vector<CachedEntityRecord> kNone;
    const auto found = groups.find(parentId);
    return found == groups.end() ? kNone : found->second;
}

}  // namespace nurv
