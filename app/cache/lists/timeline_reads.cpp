/*
 * Reads cached timeline rows slice by slice, following the cursor each slice gives for the next
 * one. One reader gathers a page of rows that pass a filter, asking for more slices until the page
 * is full or the source ends; the other hands every slice to a callback. Both get their slices
 * through a function, so they don't depend on the store itself.
 */
#include "cache/lists/timeline_reads.h"

#include "core/base/errors.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace nurv {

namespace {

constexpr int kMinFilteredSliceSize = 100;
constexpr int kMaxPageSize = 500;

TimelineCursor requireNextCursor(const EntityTimelineSlice& slice, const std::string& missingCursorMessage) {
    // Called only when a slice reports more rows. Without a cursor the next request could not move
    // on, so the read stops with an error instead of repeating itself.
    if (!slice.next_cursor) throw StateError(missingCursorMessage);
    return *slice.next_cursor;
}

}  // namespace

TimelineSliceSource storeTimelineSlices(EntityCacheStore& store, const TimelineRead& read) {
    // The store is captured by reference and must outlive the returned function; the read
    // description is copied.
    return [&store, read](const std::optional<TimelineCursor>& cursor, int limit) {
        return store.queryEntityTimelineSlice(read.entityType, cursor, read.lifecycle, limit, read.points);
    };
}

FilteredTimelineRows readFilteredTimelinePage(const TimelineSliceSource& slices,
                                              const std::string& missingCursorMessage,
                                              const std::optional<TimelineCursor>& cursor,
                                              const TimelineSliceFilter& filter, int pageSize) {
    const int size = std::clamp(pageSize, 1, kMaxPageSize);
    const int sliceSize = std::max(size, kMinFilteredSliceSize);
    // One row beyond the page shows whether more exist. A page size of 20 reads slices of 100 and
    // stops at the 21st passing row.
    const std::size_t wanted = static_cast<std::size_t>(size) + 1;

    std::vector<CachedEntityRecord> kept;
    std::optional<TimelineCursor> position = cursor;
    for (;;) {
        const EntityTimelineSlice slice = slices(position, sliceSize);
        for (CachedEntityRecord& row : filter(slice.rows)) {
            kept.push_back(std::move(row));
            if (kept.size() == wanted) break;
        }
        // A full page ends the loop before the cursor is required. If few rows pass the filter,
        // one call may read through to the end of the timeline.
        if (kept.size() == wanted || !slice.has_more) break;
        position = requireNextCursor(slice, missingCursorMessage);
    }

    FilteredTimelineRows page;
    page.hasMore = kept.size() > static_cast<std::size_t>(size);
    if (page.hasMore) kept.resize(static_cast<std::size_t>(size));
    page.rows = std::move(kept);
    // The cursor comes from the last row returned, not from the last slice read, so passing rows
    // beyond the page are not skipped next time.
    if (page.hasMore && !page.rows.empty()) page.nextCursor = timelineCursorFromRecord(page.rows.back());
    return page;
}

void walkOpenTimeline(const TimelineSliceSource& slices, const std::string& missingCursorMessage,
                      const std::function<void(const std::vector<CachedEntityRecord>&)>& onSlice) {
    std::optional<TimelineCursor> position;
    for (;;) {
        const EntityTimelineSlice slice = slices(position, kOpenTimelineSliceSize);
        // The callback runs before the check for more, so it also gets the last slice, even an
        // empty one.
        onSlice(slice.rows);
        if (!slice.has_more) return;
        position = requireNextCursor(slice, missingCursorMessage);
    }
}

// The returned filter owns the test and copies the passing rows in their order, leaving the slice
// unchanged.
TimelineSliceFilter rowByRowFilter(std::function<bool(const CachedEntityRecord&)> test) {
    return [test = std::move(test)](const std::vector<CachedEntityRecord>& rows) {
        std::vector<CachedEntityRecord> passing;
        for (const CachedEntityRecord& row : rows) {
            if (test(row)) passing.push_back(row);
        }
        return passing;
    };
}

}  // namespace nurv
