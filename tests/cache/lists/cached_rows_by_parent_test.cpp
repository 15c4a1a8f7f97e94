/*
 * Checks an in-memory grouping of cached rows by a parent id read from a payload field. Rows are
 * added one at a time, group() is called once after the last add, and only then are counts and
 * per-parent rows read. The expected ids depend on rows of one parent keeping the order in which
 * they were added.
 */
#include "cache/lists/cached_rows_by_parent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// The parent is Json so that a case can pass text, a number or null as rental_id.
CachedEntityRecord itemOf(const std::string& id, const Json& parent) {
    CachedEntityRecord row;
    row.entity_id = id;
    row.payload = Json{{"rental_id", parent}};
    return row;
}

// Copies the ids out of the span so they can be compared with a plain vector, order included.
std::vector<std::string> idsOf(std::span<const CachedEntityRecord> rows) {
    std::vector<std::string> ids;
    for (const CachedEntityRecord& row : rows) ids.push_back(row.entity_id);
    return ids;
}

TEST(CachedRowsByParentTest, GroupsKeepTheOrderOfAddingAndDropBlankParents) {
    CachedRowsByParent groups;
    // Added out of parent order, with blanks around ids and a number for an id.
    groups.add("rental_id", itemOf("i1", "r2"));
    groups.add("rental_id", itemOf("i2", " r1"));
    groups.add("rental_id", itemOf("i3", "   "));
    groups.add("rental_id", itemOf("i4", "r2"));
    groups.add("rental_id", itemOf("i5", "r1 "));
    groups.add("rental_id", itemOf("i6", 7));
    groups.add("rental_id", itemOf("i7", nullptr));
    groups.add("rental_id", itemOf("i8", "r2"));
    groups.group();

    // Eight rows go in; i3 (blank) and i7 (null) are dropped, leaving six under r1, r2 and 7.
    EXPECT_EQ(groups.size(), 6u);
    EXPECT_EQ(groups.parentCount(), 3u);
    const struct {
        std::string parent;
        std::vector<std::string> ids;
    } cases[] = {
        {"r1", {"i2", "i5"}}, {"r2", {"i1", "i4", "i8"}},
        {"7", {"i6"}},        {"R1", {}},  // exact id: case counts
        {" r1", {}},          {"", {}},
        {"r3", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(groups.rowsOf(c.parent)), c.ids) << "'" << c.parent << "'";
}

TEST(CachedRowsByParentTest, ManyParentsEachFindTheirOwnRows) {
    // Enough parents that their hashes order them unlike their ids.
    CachedRowsByParent groups;
    for (int round = 0; round < 3; ++round) {
        for (int parent = 0; parent < 500; ++parent) {
            // Parent 7 has remainder 2, so it skips round 2 and keeps 7/0 and 7/1; remainders 3
            // and 4 keep three rows. No parent ends up empty, hence 500 groups below.
            if (parent % 5 == round) continue;  // some parents get fewer rows
            groups.add("rental_id",
                       itemOf(std::to_string(parent) + "/" + std::to_string(round), "rn-" + std::to_string(parent)));
        }
    }
    groups.group();
    EXPECT_EQ(groups.parentCount(), 500u);
    for (int parent = 0; parent < 500; ++parent) {
        std::vector<std::string> expected;
        for (int round = 0; round < 3; ++round) {
            if (parent % 5 != round) expected.push_back(std::to_string(parent) + "/" + std::to_string(round));
        }
        ASSERT_EQ(idsOf(groups.rowsOf("rn-" + std::to_string(parent))), expected) << parent;
    }
}

// Grouping with no rows added is valid, and a lookup then yields an empty span.
TEST(CachedRowsByParentTest, AnEmptyGroupingFindsNothing) {
    CachedRowsByParent groups;
    groups.group();
    EXPECT_EQ(groups.parentCount(), 0u);
    EXPECT_TRUE(groups.rowsOf("r1").empty());
}

}  // namespace
}  // namespace nurv
