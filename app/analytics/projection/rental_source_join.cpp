#include "analytics/projection/rental_source_join.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace nurv {

namespace {

std::uint64_t keyHash(const std::string& key) { return std::hash<std::string_view>()(key); }

}  // namespace

void RentalSourceJoin::holdItem(const std::string& rentalKey, StoredSourceRow row) {
    heldItems_[rentalKey].push_back(std::move(row));
}

void RentalSourceJoin::addCashRow(const std::string& rentalKey, std::int64_t rowid, StoredSourceRow& row) {
    if (rowAt_) {
        cash_.emplace_back(keyHash(rentalKey), rowid);
        row = StoredSourceRow();
        return;
    }
    cash_.emplace_back(keyHash(rentalKey), static_cast<std::int64_t>(heldCash_.size()));
    heldCash_.push_back(std::move(row));
    cashSorted_ = false;
}

void RentalSourceJoin::takeRowsOf(const std::string& rentalKey, StoredSourceBatch& batch, std::size_t at,
                                  std::vector<StoredSourceRow>& items, std::vector<StoredSourceRow>& cash) {
    items.clear();
    cash.clear();
    if (!batch.joinedEnds.empty()) {
        const std::size_t from = at == 0 ? 0 : batch.joinedEnds[at - 1];
        for (std::size_t i = from; i < batch.joinedEnds[at]; ++i) items.push_back(std::move(batch.joinedItems[i]));
    }
    if (const auto held = heldItems_.find(rentalKey); held != heldItems_.end()) {
        std::move(held->second.begin(), held->second.end(), std::back_inserter(items));
        heldItems_.erase(held);
    }
    if (!cashSorted_) {
        std::stable_sort(cash_.begin(), cash_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        cashSorted_ = true;
    }
    const std::uint64_t hash = keyHash(rentalKey);
    auto found = std::lower_bound(cash_.begin(), cash_.end(), hash,
                                  [](const auto& entry, std::uint64_t value) { return entry.first < value; });
    for (; found != cash_.end() && found->first == hash; ++found) {
        cash.push_back(rowAt_ ? rowAt_(found->second) : std::move(heldCash_[static_cast<std::size_t>(found->second)]));
    }
}

}  // namespace nurv
