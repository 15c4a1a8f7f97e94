/*
 * Gathers the item and cash rows of one rental at a time, from rows already joined into a batch or
 * rows added here beforehand. Cash is kept either as rowids to read back later through rowAt_, or
 * as the rows themselves when rowAt_ is unset. Both forms are indexed by key hash and sorted
 * lazily, before the first lookup after an add.
 */
#include "analytics/projection/rental_source_join.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace nurv {

namespace {

std::uint64_t keyHash(std::string_view key) { return std::hash<std::string_view>()(key); }

// Compares hashes alone, so a stable sort leaves the entries of one key in the order they were
// added.
template <typename Place>
bool byHash(const std::pair<std::uint64_t, Place>& a, const std::pair<std::uint64_t, Place>& b) {
    return a.first < b.first;
}

// The entries under the key's hash, in their order.
template <typename Place>
auto entriesOf(const std::vector<std::pair<std::uint64_t, Place>>& entries, std::string_view key) {
    // The binary search needs entries already sorted by byHash; the default Place in the probe
    // takes no part in the comparison.
    const std::uint64_t hash = keyHash(key);
    return std::equal_range(entries.begin(), entries.end(), std::pair<std::uint64_t, Place>(hash, Place()),
                            byHash<Place>);
}

}  // namespace

void RentalCashNotes::add(std::string_view rentalKey, std::int64_t rowid) {
    notes_.emplace_back(keyHash(rentalKey), rowid);
}

void RentalCashNotes::sortByKey() { std::stable_sort(notes_.begin(), notes_.end(), byHash<std::int64_t>); }

std::vector<std::int64_t> RentalCashNotes::rowidsOf(std::string_view rentalKey) const {
    std::vector<std::int64_t> rowids;
    const auto [from, to] = entriesOf(notes_, rentalKey);
    for (auto note = from; note != to; ++note) rowids.push_back(note->second);
    return rowids;
}

void RentalSourceJoin::holdItem(const std::string& rentalKey, StoredSourceRow row) {
    heldItems_[rentalKey].push_back(std::move(row));
}

// Consumes the row in both modes: it is reset once its rowid is noted, or moved into heldCash_.
void RentalSourceJoin::addCashRow(const std::string& rentalKey, std::int64_t rowid, StoredSourceRow& row) {
    cashSorted_ = false;
    if (rowAt_) {
        notes_->add(rentalKey, rowid);
        row = StoredSourceRow();
        return;
    }
    heldPlaces_.emplace_back(keyHash(rentalKey), heldCash_.size());
    heldCash_.push_back(std::move(row));
}

void RentalSourceJoin::sortCash() {
    if (cashSorted_) return;
    notes_->sortByKey();
    // Only the places are sorted; heldCash_ keeps its order, so the indexes stored in them stay
    // valid.
    std::stable_sort(heldPlaces_.begin(), heldPlaces_.end(), byHash<std::size_t>);
    cashSorted_ = true;
}

// The caller shares this very object, so call it after the last addCashRow: a later add would
// append to it out of order.
std::shared_ptr<const RentalCashNotes> RentalSourceJoin::shareCashNotes() {
    sortCash();
    return notes_;
}

// Moves rows out of the batch and the held stores, so take each rental once.
void RentalSourceJoin::takeRowsOf(const std::string& rentalKey, StoredSourceBatch& batch, std::size_t at,
                                  std::vector<StoredSourceRow>& items, std::vector<StoredSourceRow>& cash) {
    items.clear();
    cash.clear();
    if (!batch.joinedEnds.empty()) {
        // The ends are cumulative: with ends 2, 2, 5, position 0 takes rows 0 and 1, position 1
        // none, position 2 rows 2 to 4.
        const std::size_t from = at == 0 ? 0 : batch.joinedEnds[at - 1];
        for (std::size_t i = from; i < batch.joinedEnds[at]; ++i) items.push_back(std::move(batch.joinedItems[i]));
    }
    if (const auto held = heldItems_.find(rentalKey); held != heldItems_.end()) {
        std::move(held->second.begin(), held->second.end(), std::back_inserter(items));
        heldItems_.erase(held);
    }
    if (batch.cashJoined) {
        const std::size_t from = at == 0 ? 0 : batch.joinedCashEnds[at - 1];
        for (std::size_t i = from; i < batch.joinedCashEnds[at]; ++i) cash.push_back(std::move(batch.joinedCash[i]));
        // Cash joined in the batch replaces noted or held cash, whereas held items are appended to
        // the joined ones.
        return;
    }
    sortCash();
    if (rowAt_) {
        for (const std::int64_t rowid : notes_->rowidsOf(rentalKey)) cash.push_back(rowAt_(rowid));
        return;
    }
    const auto [from, to] = entriesOf(heldPlaces_, rentalKey);
    for (auto place = from; place != to; ++place) cash.push_back(std::move(heldCash_[place->second]));
}

}  // namespace nurv
