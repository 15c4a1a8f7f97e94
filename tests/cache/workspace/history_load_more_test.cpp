/*
 * Pages through repair and rental history in a seeded cache and checks what reaches the shell's
 * lists. A scoped refresh has to come first: it loads the opening page and leaves a cursor and a
 * more flag. A load-more call then reads on from that cursor and appends the rows, or drops them
 * if the list was reloaded or the point switched meanwhile. Rental pages also read their incomes
 * before anything is added. The shell's hooks run inside such a call, which is how the tests place
 * a reload, a point switch or an error in the middle of it.
 */
#include "cache/workspace/history_load_more.h"

#include "cache/lists/catalog_repair_scope_refresh.h"
#include "cache/lists/rentals_scope_refresh.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_workspace_shell.h"
#include "seeded_entity_cache.h"

namespace nurv {
namespace {

// The sentence a person sees in place of an internal English refusal. It does not contain the
// message, so "x" serves to build it for the different errors thrown below.
const std::string kLoadMoreProgramFault = stateRefusalForPerson(StateError("x"), "x");

using testing::RecordingShell;
using testing::SeededTimelineCacheTest;

class HistoryLoadMoreTest : public SeededTimelineCacheTest {
protected:
    void SetUp() override {
        // The base class prepares the store the tests read from, so it has to run before anything
        // else here.
        SeededTimelineCacheTest::SetUp();
        // Id and name are empty, so the reference alone decides which point's rows are listed.
        shell.point = RentalPoint{0, "", std::string("pt-tied")};
    }
    RecordingShell shell;
};

TEST(HistoryLoadMoreNames, DistinctNonEmptyNamesAreTrimmedAndKeptOnce) {
    // " g-1 " and "g-1" become one name after trimming, while the missing and the blank entry are
    // left out: five inputs give two names.
    EXPECT_EQ(distinctNonEmptyNames(
                  {std::string(" g-1 "), std::nullopt, std::string("  "), std::string("g-1"), std::string("g-2")}),
              (std::set<std::string>{"g-1", "g-2"}));
    EXPECT_TRUE(distinctNonEmptyNames({}).empty());
}

TEST_F(HistoryLoadMoreTest, RepairPagesUntilComplete) {
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    // The refresh loads the first 50 repairs. The point has 51, so a single row is left for the
    // next page, which is also the last.
    runScopedRepairRefresh(shell, reader, memo);
    ASSERT_EQ(shell.lists.repairs.size(), 50u);
    ASSERT_TRUE(shell.lists.hasMoreRepairHistory);

    loadNextRepairHistoryPage(shell, reader);
    EXPECT_EQ(shell.lists.repairs.size(), 51u);
    EXPECT_FALSE(shell.lists.hasMoreRepairHistory);
    EXPECT_FALSE(shell.lists.loadingMoreRepairHistory);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"История ремонтов загружена полностью"});
    // The more flag is off now: nothing happens.
    loadNextRepairHistoryPage(shell, reader);
    EXPECT_EQ(shell.notices.size(), 1u);
}

TEST_F(HistoryLoadMoreTest, GuardsOfTheHandlers) {
    EntityCacheListReader reader(*store);
    // The loading flag on, or the legacy backend: nothing at all.
    shell.lists.hasMoreRepairHistory = true;
    // With the more flag on and a cursor present, the loading flag is the one thing that can hold
    // the first call back.
    shell.lists.repairHistoryCursor = RepairTimelineCursor{};
    shell.lists.loadingMoreRepairHistory = true;
    loadNextRepairHistoryPage(shell, reader);
    shell.lists.loadingMoreRepairHistory = false;
    shell.nextBackend = false;
    loadNextRepairHistoryPage(shell, reader);
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_TRUE(shell.lists.hasMoreRepairHistory);

    // More but no cursor: the flag turns off and nothing is read.
    shell.nextBackend = true;
    shell.lists.repairHistoryCursor.reset();
    loadNextRepairHistoryPage(shell, reader);
    // This shell has not loaded any rentals and so has no rental cursor. Turning the flag on gives
    // rentals the same contradiction as repairs: more to come, but nowhere to read from.
    shell.lists.hasMoreRentalHistory = true;
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_EQ(shell.notices, (std::vector<std::string>{"История ремонтов уже загружена полностью",
                                                       "История прокатов уже загружена полностью"}));
    EXPECT_FALSE(shell.lists.hasMoreRepairHistory);
    EXPECT_FALSE(shell.lists.hasMoreRentalHistory);
}

TEST_F(HistoryLoadMoreTest, ARepairPageReadBeforeAListReloadIsDropped) {
    EntityCacheListReader reader(*store);
    // Both kinds of list reload have to invalidate a repair page, including the one that refreshes
    // rentals and inventory.
    struct Row {
        const char* reload;
        void (*run)(WorkspaceListsShell&, const EntityCacheListReader&, EntityQueryMemo&);
    };
    const std::vector<Row> rows = {{"repairs", runScopedRepairRefresh}, {"rentals", refreshRentalsAndInventoryScope}};
    for (const Row& row : rows) {
        // This shell hides the fixture's, so each pass begins with empty lists, notices and flags.
        RecordingShell shell;
        shell.point = RentalPoint{0, "", std::string("pt-tied")};
        EntityQueryMemo memo = reader.newMemo();
        runScopedRepairRefresh(shell, reader, memo);
        ASSERT_EQ(shell.lists.repairs.size(), 50u) << row.reload;
        // The list reloads while the page is being read.
        shell.duringOpenCheck = [&] {
            EntityQueryMemo again = reader.newMemo();
            row.run(shell, reader, again);
        };
        loadNextRepairHistoryPage(shell, reader);
        // The reload has just put the first 50 rows back. Appending the old page would give 51 and
        // turn the more flag off on the strength of a read the reload has overtaken.
        EXPECT_EQ(shell.lists.repairs.size(), 50u) << row.reload;
        EXPECT_TRUE(shell.lists.hasMoreRepairHistory) << row.reload;
        EXPECT_TRUE(shell.notices.empty()) << row.reload;
        // The dropped page holds no loading flag: the next request pages.
        EXPECT_FALSE(shell.lists.loadingMoreRepairHistory) << row.reload;
        // The hook was not cleared, so this relies on it firing once: a second reload during this
        // call would drop the page again.
        loadNextRepairHistoryPage(shell, reader);
        EXPECT_EQ(shell.lists.repairs.size(), 51u) << row.reload;
    }
}

TEST_F(HistoryLoadMoreTest, ALongRepairHistoryNoticesEachFurtherPage) {
    // 120 finished repairs at a point of their own: two full pages, then 20.
    store->runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The times rise with i and keep two digits per part, so text order is time order: i = 0
        // gives 10:10, 49 gives 10:59, 50 gives 11:10 and 119 gives 12:29. No two repairs share a
        // time.
        for (int i = 0; i < 120; ++i) {
            store->upsertEntityCacheRow(db, std::nullopt, "long-" + std::to_string(1000 + i), "repairs",
                                        {{"point_id", "pt-long"},
                                         {"status", "closed"},
                                         {"bike_description", "Длинный-" + std::to_string(i)},
                                         {"updated_at", "2026-04-16T" + std::to_string(10 + i / 50) + ":" +
                                                            std::to_string(10 + i % 50) + ":00Z"}},
                                        std::nullopt);
        }
    });
    shell.point = RentalPoint{0, "", std::string("pt-long")};
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    runScopedRepairRefresh(shell, reader, memo);
    ASSERT_EQ(shell.lists.repairs.size(), 50u);
    // Kept to show that the cursor moves. If it stood still, the next request would read the same
    // page again.
    const auto first = shell.lists.repairHistoryCursor;

    loadNextRepairHistoryPage(shell, reader);
    EXPECT_EQ(shell.lists.repairs.size(), 100u);
    EXPECT_TRUE(shell.lists.hasMoreRepairHistory);
    EXPECT_FALSE(shell.lists.loadingMoreRepairHistory);
    ASSERT_TRUE(shell.lists.repairHistoryCursor);
    EXPECT_NE(shell.lists.repairHistoryCursor, first);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Загружена следующая страница истории ремонтов"});

    loadNextRepairHistoryPage(shell, reader);
    // 50 + 50 + 20. A row lost at a page border would leave the total short.
    EXPECT_EQ(shell.lists.repairs.size(), 120u);
    EXPECT_FALSE(shell.lists.hasMoreRepairHistory);
    EXPECT_EQ(shell.notices.back(), "История ремонтов загружена полностью");
}

TEST_F(HistoryLoadMoreTest, AFailingRepairReadShowsItsTextAndKeepsTheList) {
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    runScopedRepairRefresh(shell, reader, memo);
    const auto cursor = shell.lists.repairHistoryCursor;
    // The page is read; the step after it fails.
    shell.duringOpenCheck = [] { throw StateError("нет связи с базой"); };
    loadNextRepairHistoryPage(shell, reader);
    // A message already in Russian is shown as it is after the prefix, while an English one is
    // replaced by the general sentence, as checked further down.
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Не удалось догрузить ремонты: нет связи с базой"});
    // The page had been read when the error came, yet no part of it may show. List, cursor and
    // more flag stay put, so the next request can ask for the same page.
    EXPECT_EQ(shell.lists.repairs.size(), 50u);
    EXPECT_EQ(shell.lists.repairHistoryCursor, cursor);
    EXPECT_TRUE(shell.lists.hasMoreRepairHistory);
    EXPECT_FALSE(shell.lists.loadingMoreRepairHistory);

    EXPECT_EQ(shell.logLines, std::vector<std::string>{"history:more repairs нет связи с базой"});

    // The program's own English refusal reads as a Russian sentence; the log keeps it.
    shell.notices.clear();
    // Both are emptied because the comparisons below expect exactly one entry, that of the second
    // failure.
    shell.logLines.clear();
    shell.duringOpenCheck = [] { throw StateError("Repair timeline cursor did not advance"); };
    loadNextRepairHistoryPage(shell, reader);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Не удалось догрузить ремонты: " + kLoadMoreProgramFault});
    EXPECT_EQ(shell.logLines, std::vector<std::string>{"history:more repairs Repair timeline cursor did not advance"});
    EXPECT_EQ(shell.lists.repairs.size(), 50u);
}

TEST_F(HistoryLoadMoreTest, APointSwitchWhileARepairPageIsReadDropsIt) {
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    runScopedRepairRefresh(shell, reader, memo);
    const auto cursor = shell.lists.repairHistoryCursor;
    // The hook overwrites the shell's point, so the first one is saved here to return to.
    const RentalPoint tied = *shell.point;
    // No list reload: only the scoped point changes once the page is read.
    shell.duringOpenCheck = [&] { shell.point = RentalPoint{0, "", std::string("pt-fifty")}; };
    loadNextRepairHistoryPage(shell, reader);
    EXPECT_EQ(shell.lists.repairs.size(), 50u);
    EXPECT_EQ(shell.lists.repairHistoryCursor, cursor);
    EXPECT_TRUE(shell.lists.hasMoreRepairHistory);
    EXPECT_TRUE(shell.notices.empty());
    // The history generation did not move, so the handler frees its own flag.
    EXPECT_FALSE(shell.lists.loadingMoreRepairHistory);
    shell.point = tied;
    // Back at the first point, the untouched cursor still fits, and the dropped row is read again:
    // 50 + 1.
    loadNextRepairHistoryPage(shell, reader);
    EXPECT_EQ(shell.lists.repairs.size(), 51u);
}

// Adds closed rentals to the base seed and runs the first refresh, so a test starts with rentals
// shown. Tests compare against the number shown at that moment rather than a fixed total.
class RentalLoadMoreTest : public SeededTimelineCacheTest {
protected:
    void SetUp() override {
        SeededTimelineCacheTest::SetUp();
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            for (int i = 0; i < closedRentals; ++i) {
                // Minutes repeat after 50 rentals: i = 0 and i = 50 both start at 10:10. Paging
                // therefore meets equal start times, which differ just in the row's id.
                store->upsertEntityCacheRow(db, std::nullopt, "more-" + std::to_string(100 + i), "rentals",
                                            {{"status", "closed"},
                                             {"point_id", "pt-center"},
                                             {"start_time", "2027-02-01T10:" + std::to_string(10 + i % 50) + ":00Z"}},
                                            std::nullopt);
            }
        });
        shell.point = RentalPoint{0, "Центр", std::string("pt-center")};
        EntityCacheListReader reader(*store);
        EntityQueryMemo memo = reader.newMemo();
        refreshRentalsAndInventoryScope(shell, reader, memo);
    }
    int closedRentals = 60;  // seeded at pt-center before the first load
    RecordingShell shell;
};

// Enough closed rentals that the first further page is not the last.
class LongRentalHistoryTest : public RentalLoadMoreTest {
protected:
    // The count has to be set in the constructor. GoogleTest calls SetUp after construction, and
    // the inherited SetUp uses the count at once to seed the rentals.
    LongRentalHistoryTest() { closedRentals = 130; }
};

TEST_F(RentalLoadMoreTest, TheNextPageAppendsRentalsAndIncomes) {
    EntityCacheListReader reader(*store);
    const std::size_t shown = shell.lists.rentalList.size();
    ASSERT_TRUE(shell.lists.hasMoreRentalHistory);
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_GT(shell.lists.rentalList.size(), shown);
    // One request comes from the refresh in SetUp and one from this page.
    EXPECT_EQ(shell.incomeRequests.size(), 2u);
    EXPECT_EQ(shell.lists.rentalIncomes.size(), 1u);  // the same income row again, merged by its key
    EXPECT_FALSE(shell.lists.loadingMoreRentalHistory);
    ASSERT_EQ(shell.notices.size(), 1u);
    // Whether this page is the last depends on the seed, so the notice is checked against the more
    // flag instead of a fixed text.
    EXPECT_EQ(shell.notices[0], shell.lists.hasMoreRentalHistory ? "Загружена следующая страница истории прокатов"
                                                                 : "История прокатов загружена полностью");
}

TEST_F(RentalLoadMoreTest, APageAskedBeforeAReloadIsDropped) {
    EntityCacheListReader reader(*store);
    const std::vector<RentalRecord> before = shell.lists.rentalList;
    const auto cursor = shell.lists.rentalHistoryCursor;
    // Raising the generation is enough to look like a reload. No list is actually read again, so
    // the rentals must stay exactly as they were.
    shell.duringIncomeRead = [&] { ++shell.lists.historyGeneration; };  // the list reloads meanwhile
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_EQ(shell.lists.rentalList.size(), before.size());
    EXPECT_EQ(shell.lists.rentalHistoryCursor, cursor);
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_TRUE(shell.lists.loadingMoreRentalHistory);  // the reload owns the flag now
}

TEST_F(RentalLoadMoreTest, ARepairReloadDropsARentalPageAndFreesItsLoadingFlag) {
    EntityCacheListReader reader(*store);
    const std::size_t shown = shell.lists.rentalList.size();
    // A real repair reload this time. It makes the rental page stale as well, but it does not load
    // rentals and so would not release their flag.
    shell.duringIncomeRead = [&] {
        EntityQueryMemo memo = reader.newMemo();
        runScopedRepairRefresh(shell, reader, memo);
    };
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_EQ(shell.lists.rentalList.size(), shown);
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_FALSE(shell.lists.loadingMoreRentalHistory);
    // A loading flag left on would stop this call at its guard, and the list would not grow.
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_GT(shell.lists.rentalList.size(), shown);
}

TEST_F(LongRentalHistoryTest, APageWithMoreToComeShowsTheNextPageNotice) {
    EntityCacheListReader reader(*store);
    const std::size_t shown = shell.lists.rentalList.size();
    const auto first = shell.lists.rentalHistoryCursor;
    ASSERT_TRUE(shell.lists.hasMoreRentalHistory);

    loadNextRentalHistoryPage(shell, reader);
    // A full page is 50 rentals.
    EXPECT_EQ(shell.lists.rentalList.size(), shown + 50);
    EXPECT_TRUE(shell.lists.hasMoreRentalHistory);
    EXPECT_FALSE(shell.lists.loadingMoreRentalHistory);
    ASSERT_TRUE(shell.lists.rentalHistoryCursor);
    EXPECT_NE(shell.lists.rentalHistoryCursor, first);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Загружена следующая страница истории прокатов"});

    // The rest fits one page.
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_FALSE(shell.lists.hasMoreRentalHistory);
    EXPECT_GT(shell.lists.rentalList.size(), shown + 50);
    EXPECT_EQ(shell.notices.back(), "История прокатов загружена полностью");
}

TEST_F(RentalLoadMoreTest, APointSwitchAfterEitherReadDropsThePage) {
    EntityCacheListReader reader(*store);
    // The switch is tried at both points where the handler waits on a read. After the page but
    // before the incomes, no income read may follow, so 0 are counted. During the incomes, that
    // one read has already been made, so 1 is counted.
    struct Row {
        const char* moment;
        bool duringIncomeRead;  // else right after the rental page is read
        std::size_t incomeReads;
    };
    const std::vector<Row> rows = {{"after the page", false, 0}, {"during the incomes", true, 1}};
    for (const Row& row : rows) {
        RecordingShell shell;
        shell.point = RentalPoint{0, "Центр", std::string("pt-center")};
        EntityQueryMemo memo = reader.newMemo();
        refreshRentalsAndInventoryScope(shell, reader, memo);
        // Keys are compared rather than sizes, so a row swapped for another would be noticed too.
        const std::vector<std::string> before = testing::rentalRecordKeys(shell.lists.rentalList);
        const auto cursor = shell.lists.rentalHistoryCursor;
        // The refresh has already asked for incomes, so the reads are counted from here.
        const std::size_t reads = shell.incomeRequests.size();
        // No list reload: only the scoped point changes.
        const auto switchPoint = [&] { shell.point = RentalPoint{3, "Набережная", std::string("pt-river")}; };
        if (row.duringIncomeRead) {
            shell.duringIncomeRead = switchPoint;
        } else {
            shell.duringOpenCheck = switchPoint;
        }
        loadNextRentalHistoryPage(shell, reader);
        EXPECT_EQ(shell.incomeRequests.size(), reads + row.incomeReads) << row.moment;
        EXPECT_EQ(testing::rentalRecordKeys(shell.lists.rentalList), before) << row.moment;
        EXPECT_EQ(shell.lists.rentalHistoryCursor, cursor) << row.moment;
        EXPECT_TRUE(shell.lists.hasMoreRentalHistory) << row.moment;
        EXPECT_TRUE(shell.notices.empty()) << row.moment;
        EXPECT_FALSE(shell.lists.loadingMoreRentalHistory) << row.moment;
    }
}

TEST_F(RentalLoadMoreTest, AFailingReadShowsItsTextAndKeepsTheList) {
    EntityCacheListReader reader(*store);
    const std::size_t shown = shell.lists.rentalList.size();
    shell.duringIncomeRead = [] { throw StateError("нет связи с базой"); };
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Не удалось догрузить прокаты: нет связи с базой"});
    // The rental page itself was read by then, but rentals are not added when their incomes fail
    // to load.
    EXPECT_EQ(shell.lists.rentalList.size(), shown);
    EXPECT_TRUE(shell.lists.hasMoreRentalHistory);
    EXPECT_FALSE(shell.lists.loadingMoreRentalHistory);

    EXPECT_EQ(shell.logLines, std::vector<std::string>{"history:more rentals нет связи с базой"});

    shell.notices.clear();
    shell.logLines.clear();
    shell.duringIncomeRead = [] { throw StateError("Rental income read failed"); };
    loadNextRentalHistoryPage(shell, reader);
    EXPECT_EQ(shell.notices, std::vector<std::string>{"Не удалось догрузить прокаты: " + kLoadMoreProgramFault});
    EXPECT_EQ(shell.logLines, std::vector<std::string>{"history:more rentals Rental income read failed"});
}

TEST(RentalMergeKeysTest, KeysAndIncomeMerge) {
    RentalRecord rental;
    rental.id = 4;
    rental.inventory_id = 9;
    rental.start_time = "2026-01-01";
    // Without a group the key is made of id, inventory id and start time.
    EXPECT_EQ(rentalHistoryKey(rental), "4|9|2026-01-01");
    rental.group_id = " g ";
    // A group takes over: its trimmed name leads the key, and id, inventory and start time no
    // longer count. The part after the bar is empty here.
    EXPECT_EQ(rentalHistoryKey(rental), "g|");
    CashIncomeRecord a;
    a.id = 1;
    a.entity_type = "rental";
    a.entity_id = "g";
    CashIncomeRecord b = a;
    b.amount = Money::fromKopecks(5000);
    CashIncomeRecord c = a;
    c.local_income_id = " loc-1 ";
    // Without a local reference the key joins the id, entity type and entity id after a "legacy:"
    // prefix. With one, the trimmed reference is the whole key, although c has the same id as a.
    EXPECT_EQ(rentalIncomeMergeKey(a), "legacy:1|rental|g");
    EXPECT_EQ(rentalIncomeMergeKey(c), "loc-1");
    // b has the same key as a and takes its place, while c has its own key and stays. Three rows
    // go in and two come out, the first with b's 5000 kopecks.
    const std::vector<CashIncomeRecord> merged = mergeRentalIncomes({a, c}, {b});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].amount, Money::fromKopecks(5000));  // replaced in place
}

}  // namespace
}  // namespace nurv
