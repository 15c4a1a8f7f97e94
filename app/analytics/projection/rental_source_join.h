#pragma once
// Where the rebuild meets each rental with its items and its rental money
// cash rows without holding either type: the items that name their rental
// plainly by parent come with the rental's batch from the store's read; the
// others (an empty or untrimmed parent, an entity of two rows, or a capture's
// items) are held here by their rental's key. A cash row is noted by its
// rental key's hash and its rowid and read again when its rental comes: by
// the store's read-ahead with the rentals' batches once every cash row is
// noted (shareCashNotes), else here (a capture's rows are held instead).

#include "analytics/projection/projection_rebuild_task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nurv {

// The rental money cash rows of a store's read, each noted by its rental
// key's hash and its rowid: sorted by hash once all are noted (stable: each
// hash's rows in the cash rows' order).
class RentalCashNotes {
public:
    void add(std::string_view rentalKey, std::int64_t rowid);
    void sortByKey();
    // The rowids noted under the key's hash, in the order noted (a row of
    // another key of the same hash among them: the caller checks the key of
    // each once decoded). Once sorted.
    std::vector<std::int64_t> rowidsOf(std::string_view rentalKey) const;
    bool empty() const { return notes_.empty(); }

private:
    std::vector<std::pair<std::uint64_t, std::int64_t>> notes_;
};

class RentalSourceJoin {
public:
    // Reads a noted cash row again by its rowid; without one, the rows are
    // held.
    explicit RentalSourceJoin(std::function<StoredSourceRow(std::int64_t rowid)> rowAt) : rowAt_(std::move(rowAt)) {}

    // An item held until its rental comes.
    void holdItem(const std::string& rentalKey, StoredSourceRow row);
    // A rental money cash row, noted by its rowid or held.
    void addCashRow(const std::string& rentalKey, std::int64_t rowid, StoredSourceRow& row);

    // The noted cash rows (a store's read), sorted, for a reader that reads
    // them with their rentals' batches (joinedCash): once every cash row is
    // added. Empty for a capture's rows, which are held.
    std::shared_ptr<const RentalCashNotes> shareCashNotes();

    // The rental's stored items (those that came with it in `batch`, at
    // `at`, then those held: the rule orders a rental's items by id itself)
    // and the cash rows that may be its own (of the same key's hash: the
    // caller checks the key of each once decoded), in the cash rows' order:
    // those the batch brought (cashJoined), else read again by rowid here.
    void takeRowsOf(const std::string& rentalKey, StoredSourceBatch& batch, std::size_t at,
                    std::vector<StoredSourceRow>& items, std::vector<StoredSourceRow>& cash);

private:
    void sortCash();

    std::function<StoredSourceRow(std::int64_t)> rowAt_;
    std::unordered_map<std::string, std::vector<StoredSourceRow>> heldItems_;
    std::shared_ptr<RentalCashNotes> notes_ = std::make_shared<RentalCashNotes>();  // a store's read
    std::vector<std::pair<std::uint64_t, std::size_t>> heldPlaces_;  // a capture's: key hash, place in heldCash_
    std::vector<StoredSourceRow> heldCash_;
    bool cashSorted_ = false;
};

}  // namespace nurv
