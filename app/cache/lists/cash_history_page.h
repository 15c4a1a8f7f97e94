#pragma once
// One page of the cash operation history as its reader fills it: incomes
// and expenses only, each entity once, up to the page size; the rows read
// past a full page are carried over to start the next page.

#include "cache/store/cached_entity_record.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kCashHistoryPageSize = 50;

// Where the next page starts: the ids already shown and the rows read but
// not yet shown, in their order.
struct CashHistoryContinuation {
    std::set<std::string> seenIds;
    std::vector<CachedEntityRecord> carryOver;
};

class CashHistoryPageBuilder {
public:
    // Starts from the previous page's continuation (its carried rows are
    // offered first, in their order), or afresh without one.
    explicit CashHistoryPageBuilder(const std::optional<CashHistoryContinuation>& previous = std::nullopt,
                                    std::size_t pageSize = kCashHistoryPageSize);

    // A row that is neither income nor expense, or whose entity is already
    // on a page, is dropped; past a full page it is carried over.
    void offer(const CachedEntityRecord& row);

    const std::vector<CachedEntityRecord>& rows() const { return rows_; }
    bool hasMore() const { return !carryOver_.empty(); }
    // None when nothing was carried over.
    std::optional<CashHistoryContinuation> continuation() const;

private:
    std::size_t pageSize_;
    std::set<std::string> seenIds_;
    std::vector<CachedEntityRecord> rows_;
    std::vector<CachedEntityRecord> carryOver_;
};

}  // namespace nurv
