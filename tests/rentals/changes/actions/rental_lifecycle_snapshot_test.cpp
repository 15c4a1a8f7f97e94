// Whether a cached rental is still untouched: the status's normal form, the
// closing and reopening marks of a rental payload, and a rental's items with
// one open and one returned, reopened or in progress; and the list rows'
// form of the same rule, which must decide every case alike.

#include "rentals/changes/actions/rental_lifecycle_snapshot.h"
#include "navigation/next_frame/section_record_callbacks.h"
#include "rentals/operations/rules/untouched_rental_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace nurv {
namespace {

// Holds one rule to the same answer wherever it is applied: a rental is untouched when at least
// one item is plainly open and every other item is open or finished, with no reopened item among
// them. The tests climb from the status word to a single payload, then to a rental's item
// snapshots. The agreement test feeds each case through both the cached payload and the list row,
// and the last test checks the underlying item rule directly. A change to one form that the other
// doesn't follow shows up there.
TEST(RentalLifecycleSnapshotTest, StatusesAreNormalisedOnce) {
    // Outer blanks go, letters become lower case, and the hyphen together with the blanks around
    // it becomes a single underscore.
    EXPECT_EQ(normalizedLifecycleStatus("  In - Progress "), "in_progress");
    // The letter ё is folded into е as well, so both spellings of the word compare equal.
    EXPECT_EQ(normalizedLifecycleStatus("Завершён"), "завершен");
    EXPECT_EQ(normalizedLifecycleStatus("ACTIVE"), "active");
}

TEST(RentalLifecycleSnapshotTest, ARentalRowIsUntouchedOnlyOpenWithoutMarks) {
    struct Case {
        const char* name;
        Json payload;
        bool untouched;
    };
    // Each closing or reopening mark is tried alone on an otherwise open status, so a mark that is
    // no longer read fails under its own name. Blank marks count as absent, a reopen count may be
    // a number or a text, and a payload that isn't an object is never untouched.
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
    // The snapshots are taken once and combined below, so the cases differ only in which items
    // stand together.
    const RecordLifecycleSnapshot open = recordLifecycleSnapshot({{"status", "active"}});
    const RecordLifecycleSnapshot returned =
        recordLifecycleSnapshot({{"status", "Returned"}, {"closed_at", "2026-05-01T10:00:00Z"}});
    // The status is finished but the count says that the item was opened again, which rules the
    // rental out even beside an open one.
    const RecordLifecycleSnapshot reopenedReturned =
        recordLifecycleSnapshot({{"status", "returned"}, {"reopen_count", 1}});
    const RecordLifecycleSnapshot inProgress = recordLifecycleSnapshot({{"status", "in_progress"}});
    const RecordLifecycleSnapshot closedRussian = recordLifecycleSnapshot({{"status", "Закрыт"}});
    struct Case {
        const char* name;
        std::vector<RecordLifecycleSnapshot> items;
        bool untouched;
    };
    // Order doesn't matter, as the case with the closed item first shows. At least one open item
    // is required, so a rental with only finished items, or with none, is not untouched.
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

TEST(RentalLifecycleSnapshotTest, TheCachedAndTheListFormsOfTheRuleAgree) {
    struct Item {
        const char* status;
        std::optional<std::string> closedAt;
        std::optional<std::string> reopenedAt;
        // The default lets a case name only the fields it is about; {"active"} is an open item
        // without marks.
        std::int64_t reopenCount = 0;
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        bool untouched;
    };
    const char* const at = "2026-05-01T10:00:00Z";
    // A closing mark means different things by status: on a returned item it is expected and the
    // rental stays untouched, on an active item it contradicts the status and the rental does not.
    const std::vector<Case> cases = {
        {"one open", {{"active"}}, true},
        {"open and returned", {{"Rented"}, {"returned", at}}, true},
        {"open with a blank closing mark", {{"open", "  "}}, true},
        {"open but closed", {{"active", at}}, false},
        {"a returned one reopened", {{"active"}, {"returned", at, std::nullopt, 1}}, false},
        {"reopened by its mark", {{"active", std::nullopt, at}}, false},
        {"a blank reopening mark", {{"started", std::nullopt, " "}}, true},
        {"in progress", {{"active"}, {"In-Progress"}}, false},
        {"only finished", {{"completed"}, {"Завершён"}}, false},
        {"Russian finished beside an open one", {{"закрыто"}, {"active"}}, true},
        {"no items", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are filled from the same items in the same order, so a different answer can
        // only come from the two forms of the rule.
        std::vector<RecordLifecycleSnapshot> cached;
        std::vector<RecordLifecycle> listed;
        for (const Item& item : c.items) {
            Json payload = {{"status", item.status}, {"reopen_count", item.reopenCount}};
            // The key is written only when the mark exists. The cached form therefore meets a
            // missing key where the list row holds an empty optional.
            if (item.closedAt) payload["closed_at"] = *item.closedAt;
            if (item.reopenedAt) payload["reopened_at"] = *item.reopenedAt;
            cached.push_back(recordLifecycleSnapshot(payload));
            RentalRecord row;
            row.status = item.status;
            row.closed_at = item.closedAt;
            row.reopened_at = item.reopenedAt;
            row.reopen_count = item.reopenCount;
            listed.push_back(rentalItemLifecycle(row));
        }
        EXPECT_EQ(isUntouchedOpenRental(cached), c.untouched);
        // Both forms are held to the table's value and not merely to each other, so they can't
        // pass by being wrong in the same way.
        EXPECT_EQ(isPlainlyOpenRental(listed), c.untouched);
    }
}

// Open and finished are separate questions: an item may be neither, but no case here is both. The
// open check reads the marks too, while the finished check is given the status word alone.
TEST(UntouchedRentalRuleTest, OpenItemsAndFinishedWords) {
    struct Case {
        UntouchedRuleItem item;
        bool open;
        bool finished;
    };
    // "started" and "open" lose their open state through one flag each. They don't become finished
    // by it, because their words aren't finished ones. "in_progress" and an empty status are
    // neither.
    const std::vector<Case> cases = {
        {{"active"}, true, false},
        {{"rented"}, true, false},
        {{"started", true}, false, false},
        {{"open", false, true}, false, false},
        {{"returned"}, false, true},
        {{"paid"}, false, true},
        {{"завершена"}, false, true},
        {{"in_progress"}, false, false},
        {{""}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUntouchedOpenItem(c.item), c.open) << c.item.status;
        EXPECT_EQ(isFinishedItemStatusWord(c.item.status), c.finished) << c.item.status;
    }
    // A reopened finished item spoils the rental even beside an open one.
    EXPECT_FALSE(isUntouchedOpenRentalItems({{"active"}, {"returned", true, true}}));
    // The same pair with the reopened flag off passes, which shows that this flag alone decided
    // the refusal above.
    EXPECT_TRUE(isUntouchedOpenRentalItems({{"active"}, {"returned", true, false}}));
}

}  // namespace
}  // namespace nurv
