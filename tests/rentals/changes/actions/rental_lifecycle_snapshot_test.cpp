// Whether a cached rental is still untouched: the status's normal form, the
// closing and reopening marks of a rental payload, and a rental's items with
// one open and one returned, reopened or in progress.

#include "rentals/changes/actions/rental_lifecycle_snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace nurv {
namespace {

TEST(RentalLifecycleSnapshotTest, StatusesAreNormalisedOnce) {
    EXPECT_EQ(normalizedLifecycleStatus("  In - Progress "), "in_progress");
    EXPECT_EQ(normalizedLifecycleStatus("Завершён"), "завершен");
    EXPECT_EQ(normalizedLifecycleStatus("ACTIVE"), "active");
}

TEST(RentalLifecycleSnapshotTest, ARentalRowIsUntouchedOnlyOpenWithoutMarks) {
    struct Case {
        const char* name;
        Json payload;
        bool untouched;
    };
    const std::vector<Case> cases = {
        {"open", {{"status", "Active"}}, true},
        {"rented, blank marks", {{"status", "rented"}, {"closed_at", "  "}, {"issued_at", ""}}, true},
        {"closed_at", {{"status", "active"}, {"closed_at", "2026-05-01T10:00:00Z"}}, false},
        {"completed_at", {{"status", "active"}, {"completed_at", "2026-05-01T10:00:00Z"}}, false},
        {"issued_at", {{"status", "active"}, {"issued_at", "2026-05-01T10:00:00Z"}}, false},
        {"actual_end_time", {{"status", "active"}, {"actual_end_time", "2026-05-01T10:00:00Z"}}, false},
        {"canceled_at", {{"status", "open"}, {"canceled_at", "2026-05-01T10:00:00Z"}}, false},
        {"reopen_count 1", {{"status", "open"}, {"reopen_count", 1}}, false},
        {"reopen_count as text", {{"status", "open"}, {"reopen_count", "2"}}, false},
        {"reopened_at", {{"status", "open"}, {"reopened_at", "2026-05-01T10:00:00Z"}}, false},
        {"in progress", {{"status", "in_progress"}}, false},
        {"no object", Json::array(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUntouchedOpenRentalRow(c.payload), c.untouched);
    }
}

TEST(RentalLifecycleSnapshotTest, ARentalsItemsAreUntouchedWithOneOpenAndTheRestFinished) {
    const RecordLifecycleSnapshot open = recordLifecycleSnapshot({{"status", "active"}});
    const RecordLifecycleSnapshot returned =
        recordLifecycleSnapshot({{"status", "Returned"}, {"closed_at", "2026-05-01T10:00:00Z"}});
    const RecordLifecycleSnapshot reopenedReturned =
        recordLifecycleSnapshot({{"status", "returned"}, {"reopen_count", 1}});
    const RecordLifecycleSnapshot inProgress = recordLifecycleSnapshot({{"status", "in_progress"}});
    const RecordLifecycleSnapshot closedRussian = recordLifecycleSnapshot({{"status", "Закрыт"}});
    struct Case {
        const char* name;
        std::vector<RecordLifecycleSnapshot> items;
        bool untouched;
    };
    const std::vector<Case> cases = {
        {"one open, one returned", {open, returned}, true},
        {"the returned one was reopened", {open, reopenedReturned}, false},
        {"an item in progress", {open, inProgress}, false},
        {"only finished", {returned, closedRussian}, false},
        {"open and closed in Russian", {closedRussian, open}, true},
        {"no items", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUntouchedOpenRental(c.items), c.untouched);
    }
}

}  // namespace
}  // namespace nurv
