#pragma once
// The two reading procedures the repair and rental timelines share: the
// filtered page, which collects a page of matching rows across as many
// timeline slices as it takes, and the open-list walk, which reads a whole
// lifecycle to its end.

#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/timeline_cursor.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr int kTimelinePageSize = 50;
inline constexpr int kOpenTimelineSliceSize = 500;

// The rows of one slice that pass, in slice order.
using TimelineSliceFilter = std::function<std::vector<CachedEntityRecord>(const std::vector<CachedEntityRecord>&)>;

struct FilteredTimelineRows {
    std::vector<CachedEntityRecord> rows;  // at most the page size
    bool hasMore = false;
    std::optional<TimelineCursor> nextCursor;  // after the last row, when hasMore
};

// One slice of at most `limit` rows after the cursor.
using TimelineSliceSource = std::function<EntityTimelineSlice(const std::optional<TimelineCursor>&, int limit)>;

struct TimelineRead {
    std::string entityType;
    std::string lifecycle;
    TimelinePointFilter points;
    std::string missingCursorMessage;  // the state error of a slice with more rows and no cursor
};

// The slices of the read from the store's timeline.
TimelineSliceSource storeTimelineSlices(EntityCacheStore& store, const TimelineRead& read);

// Page size held to 1..500; slices of the page size but at least 100.
FilteredTimelineRows readFilteredTimelinePage(const TimelineSliceSource& slices,
                                              const std::string& missingCursorMessage,
                                              const std::optional<TimelineCursor>& cursor,
                                              const TimelineSliceFilter& filter, int pageSize = kTimelinePageSize);

// Every slice of 500 rows, newest first, handed to `onSlice` until the
// timeline ends.
void walkOpenTimeline(const TimelineSliceSource& slices, const std::string& missingCursorMessage,
                      const std::function<void(const std::vector<CachedEntityRecord>&)>& onSlice);

// A slice filter that keeps the rows `test` accepts.
TimelineSliceFilter rowByRowFilter(std::function<bool(const CachedEntityRecord&)> test);

}  // namespace nurv
