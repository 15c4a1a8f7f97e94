#pragma once
// Child rows (rental items, repair lines, booking items) grouped by the
// parent id their payload names, as the joined lists build them in memory:
// one flat list sorted by the parent's hash and id, so that the rows of one
// parent stand together and a lookup is a binary search over the hashes,
// with no list per parent.

#include "cache/store/cached_entity_record.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

class CachedRowsByParent {
public:
    // Files the row under the text of its payload `parentKey`, trimmed; a
    // row whose parent is blank is dropped.
    void add(std::string_view parentKey, CachedEntityRecord&& row);
    // Room for `rows` rows, so that the rows are not moved while they come in.
    void reserve(std::size_t rows);
    // Puts the rows of each parent together, each group in the order its rows
    // were added. Called once after the last add and before any lookup.
    void group();
    // The rows of one parent (exact id), empty when it has none.
    std::span<const CachedEntityRecord> rowsOf(std::string_view parentId) const;
    std::size_t size() const { return rows_.size(); }
    // How many distinct parents the rows name (after group).
    std::size_t parentCount() const;

private:
    std::vector<CachedEntityRecord> rows_;
    std::vector<std::string> parents_;  // the parent of rows_[i]
    std::vector<std::size_t> hashes_;   // the hash of parents_[i]
    bool grouped_ = true;
};

}  // namespace nurv
