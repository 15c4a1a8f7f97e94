/*
 * Drives the timeline readers with hand-made slice sources instead of a database. A reader asks
 * its source for a slice by cursor and limit, then either fills one filtered page or walks on,
 * handing the rows to a callback. The sources here ignore the cursor, so each test controls
 * exactly what a slice claims about further rows.
 */
#include "cache/lists/timeline_reads.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

CachedEntityRecord row(const std::string& id) {
    CachedEntityRecord record;
    record.entity_type = "repairs";
    record.entity_id = id;
    record.timeline_at = "2026-01-01T00:00:00Z";
    record.cached_at_text = "2026-01-01T00:00:00Z";
    return record;
}

// Slices that report more rows but carry no cursor, as a broken slice query
// would.
EntityTimelineSlice sliceWithoutCursor(const std::optional<TimelineCursor>&, int) {
    EntityTimelineSlice slice;
    slice.rows = {row("a"), row("b")};
    slice.has_more = true;
    return slice;
}

TEST(TimelineReadsTest, ASliceWithMoreRowsAndNoCursorIsAStateError) {
    const TimelineSliceFilter all = rowByRowFilter([](const CachedEntityRecord&) { return true; });
    // The error is caught by hand because its text matters: it has to be the message the caller
    // passed in, which tells one list's failure from another's.
    try {
        readFilteredTimelinePage(sliceWithoutCursor, "Repair timeline page is missing its next cursor", std::nullopt,
                                 all);
        FAIL() << "no error";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Repair timeline page is missing its next cursor");
    }
    int slices = 0;
    EXPECT_THROW(walkOpenTimeline(sliceWithoutCursor, "Rental timeline page is missing its next cursor",
                                  [&](const std::vector<CachedEntityRecord>&) { ++slices; }),
                 StateError);
    // The walk hands over the slice's rows before it trips on the missing cursor, so a callback
    // may already have run when the error arrives.
    EXPECT_EQ(slices, 1);
}

TEST(TimelineReadsTest, SlicesAreAtLeastOneHundredAndThePageSizeIsHeld) {
    std::vector<int> limits;
    const TimelineSliceSource source = [&](const std::optional<TimelineCursor>&, int limit) {
        limits.push_back(limit);
        EntityTimelineSlice slice;
        for (int i = 0; i < 3; ++i) slice.rows.push_back(row("r" + std::to_string(i)));
        return slice;
    };
    const TimelineSliceFilter all = rowByRowFilter([](const CachedEntityRecord&) { return true; });
    EXPECT_EQ(readFilteredTimelinePage(source, "x", std::nullopt, all).rows.size(), 3u);
    // A page size of 0 is raised to 1, so one of the three rows comes back.
    EXPECT_EQ(readFilteredTimelinePage(source, "x", std::nullopt, all, 0).rows.size(), 1u);
    readFilteredTimelinePage(source, "x", std::nullopt, all, 2000);
    // The slice limit is not the page size: the default and 0 both ask for 100 rows, and 2000 is
    // cut to 500.
    EXPECT_EQ(limits, (std::vector<int>{100, 100, 500}));
    // The source does not set has_more; the page has more because the third row did not fit into a
    // size of 2.
    EXPECT_TRUE(readFilteredTimelinePage(source, "x", std::nullopt, all, 2).hasMore);
}

}  // namespace
}  // namespace nurv
