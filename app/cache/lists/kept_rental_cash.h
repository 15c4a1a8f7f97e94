#pragma once
// The cash rows linked to the rentals of one rentals list, read on the
// cache's parent column for those rentals only (a rental's payments, its
// corrections' surcharges, refunds, splits and transfers; a deposit's rows
// left out), as the list's surcharge and payment texts read them. Kept
// between reads and brought up to date from the entity cache's change log:
// while no cash row changed and the list names the same rentals, the kept
// list object itself comes back (the list indexes a cash list once per
// object); changed cash rows are read again by id, rentals new to the list
// have their rows read, rentals gone from it drop theirs. When the log
// cannot tell, or too many rows changed, every listed rental's rows are read.

#include "cache/lists/rental_record_list.h"
#include "cache/records/expense_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_change_log.h"
#include "cache/store/entity_cache_store.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// More changed cash rows than this read every listed rental's rows.
inline constexpr std::size_t kKeptRentalCashMostChanged = 1024;

// The entry a rentals list reads of one linked cash row: category, comment,
// amount, payment text, the link and the row's id and date.
CashOperationRecord rentalCashEntryOf(const CachedEntityRecord& row);

// The linked cash rows of the rentals `rentals` names, read once, in the
// order of their time, then their id.
std::vector<CashOperationRecord> readRentalCashRows(EntityCacheStore& store, const RentalRecordList& rentals);

class KeptRentalCash {
public:
    using Rows = std::shared_ptr<const std::vector<CashOperationRecord>>;

    // Takes the cache rows written since the last look. Called before the
    // rentals are read: their read may trim the change log, and this look
    // then still sees what was written before it.
    void lookAtChanges(EntityCacheStore& store);
    // The linked rows of the rentals of `rentals`, brought up to date with
    // what the last look found.
    Rows rowsOf(EntityCacheStore& store, const RentalRecordList& rentals);

    // Reads of every listed rental's rows so far, and cash rows read again
    // one by one.
    int wholeReads() const { return wholeReads_; }
    std::size_t rowsReadAgain() const { return rowsReadAgain_; }

private:
    struct Kept {
        std::string order;  // the row's time
        CashOperationRecord entry;
        std::string rental;
    };
    Rows readWhole(EntityCacheStore& store, std::set<std::string> rentals);
    Rows published();

    const EntityCacheStore* store_ = nullptr;
    EntityCacheLogPosition position_;
    // What the last look found: none when it could not tell.
    std::optional<std::vector<EntityCacheWrittenRow>> written_;
    bool looked_ = false;
    std::set<std::string> rentals_;
    std::map<std::string, Kept> rows_;  // by cash row id
    Rows shared_;
    int wholeReads_ = 0;
    std::size_t rowsReadAgain_ = 0;
};

}  // namespace nurv
