/*
 * Keeps rows, parent ids and hashes in three parallel vectors, where one index means one row.
 * Adding appends to all three, grouping puts all three into the same order, and a lookup narrows
 * by hash and then by id to a span over the stored rows.
 */
#include "cache/lists/cached_rows_by_parent.h"

#include "cache/lists/sorted_by_order.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <numeric>
#include <tuple>
#include <utility>

namespace nurv {

namespace {

std::size_t parentHash(std::string_view parentId) { return std::hash<std::string_view>{}(parentId); }

}  // namespace

void CachedRowsByParent::add(std::string_view parentKey, CachedEntityRecord&& row) {
    // Copied out before the row is moved away below.
    std::string parentId = trimmedPayloadText(row, parentKey);
    if (parentId.empty()) return;
    hashes_.push_back(parentHash(parentId));
    parents_.push_back(std::move(parentId));
    rows_.push_back(std::move(row));
    grouped_ = false;
}

void CachedRowsByParent::reserve(std::size_t rows) {
    rows_.reserve(rows);
    parents_.reserve(rows);
    hashes_.reserve(rows);
}

// Sorts indexes rather than the large rows. For parents B, A, B with A's hash the smaller, the
// order becomes 1, 0, 2; the stable sort keeps the two B rows as added.
void CachedRowsByParent::group() {
    if (grouped_) return;
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(hashes_[a], parents_[a]) < std::tie(hashes_[b], parents_[b]);
    });
    std::vector<std::string> parents;
    std::vector<std::size_t> hashes;
    parents.reserve(order.size());
    hashes.reserve(order.size());
    for (const std::size_t from : order) {
        parents.push_back(std::move(parents_[from]));
        hashes.push_back(hashes_[from]);
    }
    parents_ = std::move(parents);
    hashes_ = std::move(hashes);
    moveIntoOrder(rows_, order);
    grouped_ = true;
}

std::size_t CachedRowsByParent::parentCount() const {
    assert(grouped_);
    std::size_t count = 0;
    // Equal ids stand together, so each change of id starts a new parent.
    for (std::size_t i = 0; i < parents_.size(); ++i) count += i == 0 || parents_[i] != parents_[i - 1] ? 1 : 0;
    return count;
}

std::span<const CachedEntityRecord> CachedRowsByParent::rowsOf(std::string_view parentId) const {
    assert(grouped_);
    const std::size_t hash = parentHash(parentId);
    // Different ids may share a hash, so the second search picks the exact id within the hash's
    // range.
    const auto [hashFirst, hashLast] = std::equal_range(hashes_.begin(), hashes_.end(), hash);
    const auto from = parents_.begin() + (hashFirst - hashes_.begin());
    const auto to = parents_.begin() + (hashLast - hashes_.begin());
    const auto [first, last] =
        std::equal_range(from, to, parentId, [](std::string_view a, std::string_view b) { return a < b; });
    // The span points into rows_, so a later add or group can invalidate it.
    return {rows_.data() + (first - parents_.begin()), static_cast<std::size_t>(last - first)};
}

}  // namespace nurv
