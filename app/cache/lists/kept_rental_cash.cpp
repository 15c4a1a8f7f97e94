/*
 * Gathers the cash rows linked to the rentals of a list and hands them out as one shared list in
 * time order. A call of lookAtChanges takes the written rows from the change log, and the next
 * rowsOf uses them up to replace just the entries they touch. Without such a look, or when the log
 * gives no answer, rowsOf reads the rows of every listed rental again. Both paths fill the same
 * map of kept entries, from which a new list is built when something changed.
 */
#include "cache/lists/kept_rental_cash.h"

#include "cache/lists/cached_cash_operation_words.h"
#include "cache/lists/cached_cash_reads.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kCashType = "cash_operations";

// The distinct trimmed rental ids the list's records name.
std::set<std::string> rentalsOfList(const RentalRecordList& rentals) {
    std::set<std::string> ids;
    for (const RentalRecord& record : rentals) {
        std::string id = trimText(record.group_id.value_or(std::string()));
        if (!id.empty()) ids.insert(std::move(id));
    }
    return ids;
}

// The rental a cash row's money belongs to; empty for a row of no rental
// or of a deposit.
std::string linkedRentalOf(const CachedEntityRecord& row) {
    if (!isRentalMoneyEntityType(payloadOptionalText(row, "entity_type"))) return {};
    return trimmedPayloadText(row, "entity_id");
}

// The first of the three times that isn't blank, compared later as plain text. A row with none
// gets an empty text and sorts before the others.
std::string orderOf(const CachedEntityRecord& row) {
    for (const char* key : {"occurred_at", "created_at", "date"}) {
        std::string text = trimmedPayloadText(row, key);
        if (!text.empty()) return text;
    }
    return {};
}

std::vector<std::string> listed(const std::set<std::string>& ids) { return {ids.begin(), ids.end()}; }

// The entries by their rows' time, then the row id.
using TimedEntry = std::pair<std::string, const CashOperationRecord*>;
std::vector<CashOperationRecord> inTimeOrder(std::vector<TimedEntry> order) {
    std::sort(order.begin(), order.end(), [](const TimedEntry& a, const TimedEntry& b) {
        // The row id settles equal times, so the order doesn't depend on how rows were read. Each
        // entry must have its local_expense_id set, as it is dereferenced here.
        return std::tie(a.first, *a.second->local_expense_id) < std::tie(b.first, *b.second->local_expense_id);
    });
    std::vector<CashOperationRecord> rows;
    rows.reserve(order.size());
    for (const auto& [time, entry] : order) rows.push_back(*entry);
    return rows;
}

}  // namespace

CashOperationRecord rentalCashEntryOf(const CachedEntityRecord& row) {
    CashOperationRecord entry;
    entry.date = payloadText(row, "date");
    entry.category = payloadText(row, "category");
    entry.amount = lenientMoneyOf(payloadValue(row, "amount"));
    entry.comment = payloadText(row, "comment");
    entry.payment_type = cashOperationPaymentText(row);
    entry.local_expense_id = row.entity_id;
    entry.entity_type = payloadOptionalText(row, "entity_type");
    entry.entity_id = payloadOptionalText(row, "entity_id");
    entry.occurred_at = payloadOptionalText(row, "occurred_at");
    return entry;
}

std::vector<CashOperationRecord> readRentalCashRows(EntityCacheStore& store, const RentalRecordList& rentals) {
    std::vector<std::pair<std::string, CashOperationRecord>> read;
    for (const CachedEntityRecord& row : loadCachedChildRows(store, kCashType, listed(rentalsOfList(rentals)))) {
        if (!linkedRentalOf(row).empty()) read.emplace_back(orderOf(row), rentalCashEntryOf(row));
    }
    std::vector<TimedEntry> order;
    order.reserve(read.size());
    // Pointers are taken only once the vector is full, since its growth would move the entries.
    for (const auto& [time, entry] : read) order.emplace_back(time, &entry);
    return inTimeOrder(std::move(order));
}

void KeptRentalCash::lookAtChanges(EntityCacheStore& store) {
    looked_ = true;
    written_.reset();
    // Changes can only be applied to a list already built from this same store.
    if (store_ == &store && shared_) {
        if (std::optional<EntityCacheChanges> changes =
                EntityCacheChangeLog::changesSince(store, position_, kKeptRentalCashMostChanged)) {
            // The position moves on here, so these rows are not reported again: rowsOf has to use
            // them before another look replaces them.
            position_ = changes->position;
            written_ = std::move(changes->rows);
            return;
        }
    }
    // The position comes before the read: a write during it shows as a change.
    position_ = EntityCacheChangeLog::start(store);
}

KeptRentalCash::Rows KeptRentalCash::rowsOf(EntityCacheStore& store, const RentalRecordList& rentals) {
    std::set<std::string> ids = rentalsOfList(rentals);
    // One look serves one call; the flag is cleared below, and a second call without a new look
    // reads whole.
    const bool fresh = store_ == &store && shared_ && looked_ && written_;
    if (!looked_) position_ = EntityCacheChangeLog::start(store);
    looked_ = false;
    if (!fresh) {
        Rows rows = readWhole(store, std::move(ids));
        EntityCacheChangeLog::trim(store, position_);
        return rows;
    }
    std::vector<std::string> changed;
    for (const EntityCacheWrittenRow& row : *written_) {
        if (canonicalEntityType(row.entityType) == kCashType) changed.push_back(row.entityId);
    }
    written_.reset();
    std::vector<std::string> added;
    // Both sets are sorted, as set_difference requires.
    std::set_difference(ids.begin(), ids.end(), rentals_.begin(), rentals_.end(), std::back_inserter(added));
    // True when a rental kept before is no longer listed. With a, b, c kept and b, c, d listed,
    // one is added and 3 differs from 3 + 1, so a has gone.
    const bool gone = ids.size() != rentals_.size() + added.size();
    if (changed.empty() && added.empty() && !gone) return shared_;

    // Cash rows of other rentals changed, and no listed rental's rows came
    // or went: the list stays the same object.
    bool touched = false;
    for (auto row = rows_.begin(); row != rows_.end();) {
        const bool listed = ids.count(row->second.rental) > 0;
        touched = touched || !listed;
        row = listed ? std::next(row) : rows_.erase(row);
    }
    // The erase stands before the "or" so that it runs for each id. A row deleted or moved to an
    // unlisted rental thus stays out, as the reads below don't put it back.
    for (const std::string& id : changed) touched = rows_.erase(id) > 0 || touched;
    rowsReadAgain_ += changed.size();
    const auto take = [&](const std::vector<CachedEntityRecord>& read) {
        for (const CachedEntityRecord& row : read) {
            std::string rental = linkedRentalOf(row);
            // Also skips rows with no rental, because the listed ids never hold an empty one.
            if (ids.count(rental) == 0) continue;
            // Keyed by row id, so a changed row of an added rental, read by both calls below, is
            // kept once.
            rows_[row.entity_id] = Kept{orderOf(row), rentalCashEntryOf(row), rental};
            touched = true;
        }
    };
    take(loadCachedEntitiesByIds(store, kCashType, changed));
    take(loadCachedChildRows(store, kCashType, added));
    rentals_ = std::move(ids);
    EntityCacheChangeLog::trim(store, position_);
    return touched ? published() : shared_;
}

// Leaves position_ alone: rowsOf relies on it having been set before this read.
KeptRentalCash::Rows KeptRentalCash::readWhole(EntityCacheStore& store, std::set<std::string> rentals) {
    rows_.clear();
    for (const CachedEntityRecord& row : loadCachedChildRows(store, kCashType, listed(rentals))) {
        std::string rental = linkedRentalOf(row);
        if (!rental.empty()) rows_[row.entity_id] = Kept{orderOf(row), rentalCashEntryOf(row), std::move(rental)};
    }
    rentals_ = std::move(rentals);
    store_ = &store;
    ++wholeReads_;
    return published();
}

KeptRentalCash::Rows KeptRentalCash::published() {
    std::vector<TimedEntry> order;
    order.reserve(rows_.size());
    for (const auto& [id, kept] : rows_) order.emplace_back(kept.order, &kept.entry);
    // The entries are copied out of the map, so lists handed out earlier stay as they were when
    // rows_ changes.
    shared_ = std::make_shared<const std::vector<CashOperationRecord>>(inTimeOrder(std::move(order)));
    return shared_;
}

}  // namespace nurv
