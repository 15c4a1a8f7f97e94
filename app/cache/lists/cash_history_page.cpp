/*
 * Fills one history page from offered rows and hands the surplus, with the ids already shown, to
 * the builder of the next page.
 */
#include "cache/lists/cash_history_page.h"

#include "cache/lists/cached_cash_operation_words.h"

namespace nurv {

CashHistoryPageBuilder::CashHistoryPageBuilder(const std::optional<CashHistoryContinuation>& previous,
                                               std::size_t pageSize)
    : pageSize_(pageSize) {
    if (!previous) return;
    // Must precede the offers below, which test against these ids.
    seenIds_ = previous->seenIds;
    for (const CachedEntityRecord& row : previous->carryOver) offer(row);
}

void CashHistoryPageBuilder::offer(const CachedEntityRecord& row) {
    if (!cashOperationDirection(row)) return;
    if (seenIds_.count(row.entity_id) != 0) return;
    if (rows_.size() < pageSize_) {
        rows_.push_back(row);
        seenIds_.insert(row.entity_id);
    } else {
        // The id is not marked as seen here, or the next page would drop the row when it is
        // offered again.
        carryOver_.push_back(row);
    }
}

std::optional<CashHistoryContinuation> CashHistoryPageBuilder::continuation() const {
    if (carryOver_.empty()) return std::nullopt;
    return CashHistoryContinuation{seenIds_, carryOver_};
}

}  // namespace nurv
