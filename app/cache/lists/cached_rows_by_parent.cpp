#include "cache/lists/cached_rows_by_parent.h"

#include "cache/lists/sorted_by_order.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <algorithm>
#include <cassert>
#include <numeric>
#include <utility>

namespace nurv {

void CachedRowsByParent::add(std::string_view parentKey, CachedEntityRecord&& row) {
    std::string parentId = trimText(payloadText(row, parentKey));
    if (parentId.empty()) return;
    grouped_ = grouped_ && (parents_.empty() || parents_.back() <= parentId);
    parents_.push_back(std::move(parentId));
    rows_.push_back(std::move(row));
}

void CachedRowsByParent::group() {
    if (grouped_) return;
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return parents_[a] < parents_[b]; });
    std::vector<std::string> parents;
    parents.reserve(order.size());
    for (const std::size_t from : order) parents.push_back(std::move(parents_[from]));
    parents_ = std::move(parents);
    moveIntoOrder(rows_, order);
    grouped_ = true;
}

std::size_t CachedRowsByParent::parentCount() const {
    assert(grouped_);
    std::size_t count = 0;
    for (std::size_t i = 0; i < parents_.size(); ++i) count += i == 0 || parents_[i] != parents_[i - 1] ? 1 : 0;
    return count;
}

std::span<const CachedEntityRecord> CachedRowsByParent::rowsOf(std::string_view parentId) const {
    assert(grouped_);
    const auto [first, last] = std::equal_range(parents_.begin(), parents_.end(), parentId,
                                                [](std::string_view a, std::string_view b) { return a < b; });
    return {rows_.data() + (first - parents_.begin()), static_cast<std::size_t>(last - first)};
}

}  // namespace nurv
