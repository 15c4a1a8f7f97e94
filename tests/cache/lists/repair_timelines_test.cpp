/*
 * Runs the cached repair lists against a seeded cache: finished repairs come page by page, open
 * ones as one whole list. Paging is driven by handing a page's next cursor back to the loader
 * until it reports no more, and records are then compared by their local ids. Tests that need more
 * rows write them in a transaction before they create their reader. The check of what counts as
 * closed works on a bare record and needs no cache.
 */
#include "cache/lists/repair_timelines.h"

#include "cache/records/values/payload_values.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "seeded_entity_cache.h"

namespace nurv {
namespace {

using testing::SeededTimelineCacheTest;

// The first field stays 0 and the name is empty unless given, so these tests select a point by its
// external id alone.
RentalPoint pointOf(const std::string& externalId, const std::string& name = "") {
    return RentalPoint{0, name, externalId};
}

class RepairTimelinesTest : public SeededTimelineCacheTest {
protected:
    std::vector<std::string> refs(const std::vector<RepairRecord>& repairs) {
        std::vector<std::string> result;
        // A repair without a local id becomes "?" instead of being dropped, so page sizes stay
        // right and two such repairs on the pages of one point show up as a repeat.
        for (const RepairRecord& repair : repairs) result.push_back(repair.local_repair_id.value_or("?"));
        return result;
    }
    // Every finished repair of the point, page by page.
    std::vector<std::vector<std::string>> allPages(const std::optional<RentalPoint>& point) {
        EntityCacheListReader reader(*store);
        std::vector<std::vector<std::string>> pages;
        std::optional<RepairTimelineCursor> cursor;
        // The bound turns paging that never ends into a test failure instead of a hang. The
        // longest walk expected below takes two pages.
        for (int i = 0; i < 20; ++i) {
            // A new memo for each page means the cursor is the only thing carried from one page to
            // the next.
            EntityQueryMemo memo = reader.newMemo();
            const RepairTimelinePage page = loadTerminalRepairTimelinePage(reader, point, &memo, cursor);
            pages.push_back(refs(page.items));
            // The loop depends on this pairing: with hasMore set and no cursor, the next round
            // would ask for the first page again.
            EXPECT_EQ(page.nextCursor.has_value(), page.hasMore);
            if (!page.hasMore) return pages;
            cursor = page.nextCursor;
        }
        ADD_FAILURE() << "paging did not end";
        return pages;
    }
};

TEST_F(RepairTimelinesTest, FinishedPagesByPoint) {
    struct Case {
        const char* point;
        std::vector<std::size_t> pageSizes;
    };
    // An empty point still gives one page of size 0, because allPages stores a page before it
    // looks at hasMore. Exactly 50 rows must give {50} and not {50, 0}: a full page alone does not
    // mean that another follows.
    const std::vector<Case> cases = {
        {"pt-empty", {0}},      {"pt-fifty", {50}}, {"pt-tied", {50, 1}},  // 51 tied rows: the 51st opens the next page
        {"pt-sparse", {50, 2}},                                            // 40 matches in the first 100 rows
        {"pt-mixed", {1}},                                                 // the reopened repair is not finished
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        const std::vector<std::vector<std::string>> pages = allPages(pointOf(c.point));
        std::vector<std::size_t> sizes;
        std::set<std::string> seen;
        for (const auto& page : pages) {
            sizes.push_back(page.size());
            // The set lives through all pages of a point, so a repair repeated on a later page
            // fails as well as one repeated within a page.
            for (const std::string& ref : page) EXPECT_TRUE(seen.insert(ref).second) << ref << " shown twice";
        }
        EXPECT_EQ(sizes, c.pageSizes);
        for (const std::string& ref : seen) EXPECT_EQ(ref.find("gone"), std::string::npos) << ref;
    }
}

TEST_F(RepairTimelinesTest, TiedRowsAcrossThePageEdgeAreNeitherSkippedNorRepeated) {
    const std::vector<std::vector<std::string>> pages = allPages(pointOf("pt-tied"));
    ASSERT_EQ(pages.size(), 2u);
    // Tied keys fall back to entity id, descending.
    EXPECT_EQ(pages[0].front(), "tl-tied-050");
    // The 51 ids run from 000 to 050. Descending, the first page takes 050 down to 001, which is
    // 50 rows, and leaves 000 for the second.
    EXPECT_EQ(pages[0].back(), "tl-tied-001");
    EXPECT_EQ(pages[1], std::vector<std::string>{"tl-tied-000"});
}

TEST_F(RepairTimelinesTest, CursorKeepsTheStoredCacheTimeText) {
    EntityCacheListReader reader(*store);
    const RepairTimelinePage page = loadTerminalRepairTimelinePage(reader, pointOf("pt-tied"), nullptr);
    ASSERT_TRUE(page.nextCursor);
    // The time is compared as text. "2026-05-01T10:00:00.000Z" is the same instant but would fail
    // here. Together with the id of the page's last row it marks where the next page goes on, here
    // before tl-tied-000.
    EXPECT_EQ(page.nextCursor->cursor.cached_at, "2026-05-01T10:00:00Z");
    EXPECT_EQ(page.nextCursor->cursor.entity_id, "tl-tied-001");
}

TEST_F(RepairTimelinesTest, OpenRepairsOfAPointAndOfAll) {
    EntityCacheListReader reader(*store);
    // One memo serves all the calls of this test, so what it keeps for one point must not be
    // returned for another.
    EntityQueryMemo memo = reader.newMemo();
    EXPECT_EQ(refs(loadAllOpenRepairs(reader, &memo, pointOf("pt-mixed"))),
              std::vector<std::string>{"tl-mixed-reopened"});
    // The twins collapse into one record in the open list and in a page.
    EXPECT_EQ(loadAllOpenRepairs(reader, &memo, pointOf("pt-twins")).size(), 1u);
    EXPECT_EQ(loadTerminalRepairTimelinePage(reader, pointOf("pt-twins"), &memo).items.size(), 1u);
    // A blank external id reads every point.
    const std::vector<std::string> all = refs(loadAllOpenRepairs(reader, &memo, pointOf("  ")));
    EXPECT_NE(std::find(all.begin(), all.end(), "rep-split"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "tl-mixed-reopened"), all.end());
    // Whole vectors are compared, so a blank external id must give the same repairs in the same
    // order as no point at all.
    EXPECT_EQ(all, refs(loadAllOpenRepairs(reader, &memo)));
}

TEST_F(RepairTimelinesTest, PageRecordsCarryTheirLines) {
    EntityCacheListReader reader(*store);
    const RepairTimelinePage page = loadTerminalRepairTimelinePage(reader, pointOf("srv-point-center"), nullptr);
    ASSERT_EQ(page.items.size(), 1u);
    const RepairRecord& brakes = page.items.front();
    EXPECT_EQ(brakes.local_repair_id, "rep-brakes");
    // The service ids are held as text, and the entry is the number derived from the entity id
    // "rs-brakes-2", not that id itself.
    EXPECT_EQ(brakes.service_ids, std::to_string(entityNumber("rs-brakes-2")));
}

TEST_F(RepairTimelinesTest, OpenWalkDrainsTimelinesLongerThanOneSlice) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 1201; ++i) {
            store->upsertEntityCacheRow(db, std::nullopt, "walk-" + std::to_string(i), "repairs",
                                        {{"point_id", "pt-walk"}, {"status", "new"}, {"total_amount", i}},
                                        std::nullopt);
        }
    });
    EntityCacheListReader reader(*store);
    // The set counts distinct ids, so the check below is that no repair is left out. Repairs
    // without a local id would all fall together as "?" and make the count too small.
    std::set<std::string> seen;
    for (const std::string& ref : refs(loadAllOpenRepairs(reader, nullptr, pointOf("pt-walk")))) seen.insert(ref);
    EXPECT_EQ(seen.size(), 1201u);
}

TEST(RepairTimelineTestsTest, ClosedOrTerminal) {
    RepairRecord repair;
    // The word is recognised in spite of the spaces around it and its capital letter.
    repair.status = " Выдан ";
    EXPECT_TRUE(isRepairClosedOrTerminal(repair));
    EXPECT_FALSE(isOpenRepairForTimeline(repair));
    repair.status = "in work";
    EXPECT_TRUE(isOpenRepairForTimeline(repair));
    // The status is still "in work", so the closing time alone is enough to close the repair.
    repair.closed_at = "2026-01-01T00:00:00Z";
    EXPECT_TRUE(isRepairClosedOrTerminal(repair));
    EXPECT_FALSE(isOpenRepairForTimeline(repair));
    // A closing time of blanks counts as none, and the status decides again.
    repair.closed_at = "  ";
    EXPECT_TRUE(isOpenRepairForTimeline(repair));
}

// A history page of repairs reads only the clients its repairs name (by
// id), not the season's: its pass reads what the lookups read without
// clients, and the page's client is named as the whole client base names it.
TEST_F(RepairTimelinesTest, AHistoryPageReadsOnlyTheClientsItsRepairsName) {
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 40; ++i) {
            store->upsertEntityCacheRow(db, std::nullopt, "pg-rcl-" + std::to_string(i), "clients",
                                        {{"full_name", "Клиентов " + std::to_string(i)}}, std::nullopt);
        }
        // The repair has no point, so the page is asked for without one. Its client id has a space
        // on either side and must still find pg-rcl-5.
        store->upsertEntityCacheRow(db, std::nullopt, "pg-repair", "repairs",
                                    {{"status", "issued"}, {"client_id", " pg-rcl-5 "}, {"issued_at", "2026-05-02"}},
                                    std::nullopt);
    });
    EntityCacheListReader reader(*store);
    EntityQueryMemo withoutClients = reader.newMemo();
    // The lookups themselves are not needed, only the number of reads they leave in the memo,
    // taken with an empty client map as the figure to compare with.
    static_cast<void>(loadRepairLookups(reader, &withoutClients, CachedClientsMap()));
    EntityQueryMemo memo = reader.newMemo();
    const RepairTimelinePage page = loadTerminalRepairTimelinePage(reader, std::nullopt, &memo);
    EXPECT_EQ(memo.rowReadCount(), withoutClients.rowReadCount());
    // Read after the counts are compared and without the page's memo, so reading every client
    // cannot disturb them.
    const CachedClientsMap whole = reader.mapCachedClientsById();
    ASSERT_NE(whole.find("pg-rcl-5"), nullptr);
    bool found = false;
    for (const RepairRecord& repair : page.items) {
        // The seeded cache may put other repairs on this page, so the right one is found by its
        // client's name and then checked by the client's number.
        if (repair.client_name != whole.find("pg-rcl-5")->display_name) continue;
        found = true;
        EXPECT_EQ(repair.client_id, whole.find("pg-rcl-5")->id);
    }
    EXPECT_TRUE(found) << "the page names the repair's client";
}

}  // namespace
}  // namespace nurv
