#pragma once
// One page of typed timeline records for a list screen, and the two cursor
// kinds by which the finished repairs and the closed rentals are paged. The
// kinds are distinct types, so a repair cursor cannot reach the rental
// reader.

#include "cache/store/timeline_cursor.h"

#include <optional>
#include <utility>
#include <vector>

namespace nurv {

struct RepairTimelineCursor {
    TimelineCursor cursor;
    bool operator==(const RepairTimelineCursor&) const = default;
};

struct RentalTimelineCursor {
    TimelineCursor cursor;
    bool operator==(const RentalTimelineCursor&) const = default;
};

// A caller keeps nextCursor and hands it back unchanged for the next page.
template <typename Record, typename Cursor>
struct TimelinePage {
    TimelinePage() = default;
    TimelinePage(bool more, std::vector<Record> records, std::optional<Cursor> next)
        : items(std::move(records)), hasMore(more), nextCursor(std::move(next)) {}

    std::vector<Record> items;
    bool hasMore = false;  // at least one further matching row exists
    std::optional<Cursor> nextCursor;
};

}  // namespace nurv
