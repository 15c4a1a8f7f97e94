/*
 * Checks that a memo gives one pass over the cache a fixed view: rows, meta text, derived values
 * and projections are read or built once and then handed out again, even after the database has
 * changed. Most tests follow one pattern: read through the memo, write to the store, read again,
 * and compare both the result and rowReadCount(). A fresh memo, or a read without one, then shows
 * the new data. The last two tests cover letting go of the held data in slices on the event loop.
 */
#include "cache/lists/entity_query_memo.h"

#include "cache/lists/rental_timelines.h"

#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cache_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

class EntityQueryMemoTest : public testing::CacheDatabaseTest {
protected:
    // Each bike is written in a transaction of its own, which also raises the store's source
    // generation. Reads return the bike added last first, and the expected lists below rely on
    // that.
    void addBike(const std::string& id, const std::string& point, const std::string& name) {
        store->runEntityCacheTransaction([&](SqliteDatabase& db) {
            store->upsertEntityCacheRow(db, std::nullopt, id, "bikes", Json{{"name", name}, {"point_id", point}},
                                        std::nullopt);
        });
    }
    static std::vector<std::string> ids(const CachedRows& rows) {
        std::vector<std::string> result;
        for (const auto& row : *rows) result.push_back(row.entity_id);
        return result;
    }
};

TEST_F(EntityQueryMemoTest, OneReadPerTypeAndPointScopeEvenAfterTheCacheChanged) {
    addBike("b1", "p1", "Stels");
    addBike("b2", "p2", "Forward");
    EntityQueryMemo memo(*store);

    const CachedRows all = memo.memoizedEntityQuery("bikes", std::nullopt);
    EXPECT_EQ(all->size(), 2u);
    // CachedRows is a shared pointer, so equality here means the very same read was handed out,
    // not merely equal rows.
    EXPECT_EQ(memo.memoizedEntityQuery("bikes", std::string("   ")), all);  // blank point = all points
    EXPECT_EQ(memo.memoizedEntityQuery("bikes", std::string("")), all);
    EXPECT_EQ(memo.rowReadCount(), 1u);

    // A point scope is trimmed before it becomes a key, so " p1 ", "p1" and "p1 " share one read;
    // that makes two reads with the one for all points.
    EXPECT_EQ(ids(memo.memoizedEntityQuery("bikes", std::string(" p1 "))), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(memo.memoizedEntityQuery("bikes", std::string("p1")),
              memo.memoizedEntityQuery("bikes", std::string("p1 ")));
    EXPECT_EQ(memo.rowReadCount(), 2u);

    addBike("b3", "p1", "Merida");
    EXPECT_EQ(memo.memoizedEntityQuery("bikes", std::nullopt)->size(), 2u);  // the pass keeps its first read
    EXPECT_EQ(readCachedEntities(*store, "bikes", nullptr)->size(), 3u);     // without a memo nothing is shared
    EXPECT_EQ(EntityQueryMemo(*store).memoizedEntityQuery("bikes", std::nullopt)->size(), 3u);
}

TEST_F(EntityQueryMemoTest, APayloadQueryIsReadOnceAndTakesTheFullRowsWhenThePassHasThem) {
    addBike("b1", "p1", "Stels");
    addBike("b2", "p2", "Forward");

    EntityQueryMemo payloadFirst(*store);
    const CachedRows payload = payloadFirst.memoizedPayloadQuery("bikes", std::nullopt);
    EXPECT_EQ(ids(payload), ids(readCachedEntities(*store, "bikes", nullptr)));  // the same rows in the same order
    EXPECT_EQ(payload->front().payload.value("name", std::string()), "Forward");
    EXPECT_EQ(payloadFirst.memoizedPayloadQuery("bikes", std::string(" ")), payload);
    EXPECT_EQ(payloadFirst.rowReadCount(), 1u);
    EXPECT_EQ(ids(payloadFirst.memoizedPayloadQuery("bikes", std::string("p1"))), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(payloadFirst.rowReadCount(), 2u);
    // A full read is its own: the payload rows lack the change columns.
    EXPECT_NE(payloadFirst.memoizedEntityQuery("bikes", std::nullopt), payload);
    EXPECT_EQ(payloadFirst.rowReadCount(), 3u);

    EntityQueryMemo fullFirst(*store);
    const CachedRows full = fullFirst.memoizedEntityQuery("bikes", std::nullopt);
    // The other direction does work: full rows contain all that a payload query needs, so they are
    // handed out without a second read.
    EXPECT_EQ(fullFirst.memoizedPayloadQuery("bikes", std::nullopt), full);
    EXPECT_EQ(fullFirst.rowReadCount(), 1u);
}

TEST_F(EntityQueryMemoTest, TheGenerationIsReadOnceBeforeTheFirstRows) {
    const std::int64_t before = store->reportSourceGeneration();
    addBike("b1", "p1", "Stels");
    EXPECT_GT(store->reportSourceGeneration(), before);

    EntityQueryMemo fresh(*store);
    fresh.memoizedEntityQuery("bikes", std::nullopt);
    // Asked for after the rows, yet equal to the store's number, as nothing was written in
    // between.
    const std::int64_t seen = fresh.reportSourceGeneration();
    EXPECT_EQ(seen, store->reportSourceGeneration());
    addBike("b2", "p1", "Forward");
    // The memo keeps its number although the store has moved on; its held rows do not contain b2
    // either.
    EXPECT_EQ(fresh.reportSourceGeneration(), seen);
}

TEST_F(EntityQueryMemoTest, AFailedReadFailsTheRestOfThePass) {
    EntityQueryMemo memo(*store);
    memo.reportSourceGeneration();
    // Renaming the table makes the next read of rows fail without touching the data, so it can be
    // undone below.
    db().execute("ALTER TABLE next_entity_cache RENAME TO next_entity_cache_away");
    EXPECT_ANY_THROW(memo.memoizedEntityQuery("bikes", std::nullopt));
    // The table is back, so a second throw can only come from the failure the memo remembers.
    db().execute("ALTER TABLE next_entity_cache_away RENAME TO next_entity_cache");
    EXPECT_ANY_THROW(memo.memoizedEntityQuery("bikes", std::nullopt));  // the failure stays for the pass
    // The failed read is counted, and the second query did not try another.
    EXPECT_EQ(memo.rowReadCount(), 1u);
    EXPECT_NO_THROW(EntityQueryMemo(*store).memoizedEntityQuery("bikes", std::nullopt));
}

TEST_F(EntityQueryMemoTest, OverridesTextIsReadOnceThroughTheMemo) {
    writeAppMetaValue(*database, "local_part_overrides_json", R"({"p1":{"name":"Цепь"}})");
    EntityQueryMemo memo(*store);
    EXPECT_EQ(readLocalPartOverridesText(*store, &memo), R"({"p1":{"name":"Цепь"}})");
    writeAppMetaValue(*database, "local_part_overrides_json", "{}");
    EXPECT_EQ(readLocalPartOverridesText(*store, &memo), R"({"p1":{"name":"Цепь"}})");
    // Without a memo the text comes straight from the database.
    EXPECT_EQ(readLocalPartOverridesText(*store, nullptr), "{}");
}

TEST_F(EntityQueryMemoTest, ADerivedValueIsBuiltOncePerPassAndAgainAfterAFailedBuild) {
    EntityQueryMemo memo(*store);
    int builds = 0;
    // Counts the attempt before throwing, so the failed build is the first and the successful one
    // returns 2.
    const auto failing = [&]() -> int {
        ++builds;
        throw std::runtime_error("no rows");
    };
    EXPECT_THROW(memo.derivedValue<int>("count", failing), std::runtime_error);
    const std::shared_ptr<const int> first = memo.derivedValue<int>("count", [&] { return ++builds; });
    EXPECT_EQ(*first, 2);
    // Unlike a failed read of rows, a failed build is not kept, but a successful one is: this
    // builder is not run, and builds stays at 2.
    EXPECT_EQ(memo.derivedValue<int>("count", [&] { return ++builds; }), first);
    EXPECT_EQ(builds, 2);
}

TEST_F(EntityQueryMemoTest, AProjectionOfRowsIsBuiltOncePerPassFromOneReadOrFromTheHeldRows) {
    addBike("b1", "p1", "Stels");
    addBike("b2", "p2", "Forward");
    // Called once for each row to add what is to be kept; the row itself need not be held
    // afterwards.
    const auto names = [](std::vector<std::string>& kept, CachedEntityRecord&& row) {
        kept.push_back(row.payload.value("name", std::string()));
    };
    using Names = std::vector<std::string>;

    EntityQueryMemo memo(*store);
    const std::shared_ptr<const Names> all =
        memo.projectedRows<Names>("names", "bikes", std::nullopt, CachedColumns::payload, names);
    EXPECT_EQ(*all, (Names{"Forward", "Stels"}));
    EXPECT_EQ(memo.rowReadCount(), 1u);
    addBike("b3", "p1", "Merida");
    // The blank scope finds the projection of all points, so the same pointer comes back and b3 is
    // not in it.
    EXPECT_EQ(memo.projectedRows<Names>("names", "bikes", std::string(" "), CachedColumns::payload, names), all);
    EXPECT_EQ(*memo.projectedRows<Names>("names", "bikes", std::string("p1"), CachedColumns::payload, names),
              (Names{"Merida", "Stels"}));  // another point scope is its own read
    EXPECT_EQ(memo.rowReadCount(), 2u);

    // Rows the pass holds already are handed over again, not read anew.
    EntityQueryMemo holding(*store);
    const CachedRows held = holding.memoizedEntityQuery("bikes", std::nullopt);
    addBike("b4", "p2", "Author");
    // The projection is made from the three held rows, so b4, added since, is missing and the read
    // count stays at one.
    EXPECT_EQ(holding.projectedRows<Names>("names", "bikes", std::nullopt, CachedColumns::payload, names)->size(),
              held->size());
    EXPECT_EQ(holding.rowReadCount(), 1u);
    EXPECT_EQ(held->front().payload.value("name", std::string()), "Merida");  // the held rows stay whole
}

TEST_F(EntityQueryMemoTest, TheListsOfAPassShareTheirLookupsAndAListWithoutAMemoReadsAnew) {
    addBike("b1", "p1", "Stels");
    EntityCacheListReader reader(*store);
    EntityQueryMemo memo(*store);
    const std::shared_ptr<const RentalLookups> first = sharedRentalLookups(reader, &memo);
    EXPECT_EQ(first->bikes.size(), 1u);
    addBike("b2", "p1", "Forward");
    EXPECT_EQ(sharedRentalLookups(reader, &memo), first);
    EXPECT_EQ(sharedRentalLookups(reader, nullptr)->bikes.size(), 2u);
    // Both results live until the comparison is done, so different pointers do mean two separate
    // builds.
    EXPECT_NE(sharedRentalLookups(reader, nullptr), sharedRentalLookups(reader, nullptr));
}

TEST_F(EntityQueryMemoTest, ThePassLetsGoOfWhatItHoldsInSlicesAndReadsAgainAfter) {
    // b0 to b3 belong to p1 and the other six to p2, so the scoped read and the full read differ
    // in size.
    for (int i = 0; i < 10; ++i) addBike("b" + std::to_string(i), i < 4 ? "p1" : "p2", "Велосипед");
    // The sizes cover the edges: zero must still come to an end, and 100 is more than all the rows
    // together.
    for (const std::size_t perSlice : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
        SCOPED_TRACE(perSlice);
        EntityQueryMemo memo(*store);
        // A reader keeps one read; no one but the memo holds the other and
        // the derived value.
        const CachedRows kept = memo.memoizedEntityQuery("bikes", std::string("p1"));
        const std::vector<std::string> keptIds = ids(kept);
        // A weak pointer does not keep the rows alive, so it expires as soon as the memo lets go
        // of them.
        const std::weak_ptr<const std::vector<CachedEntityRecord>> all =
            memo.memoizedEntityQuery("bikes", std::nullopt);
        const std::weak_ptr<const int> derived = memo.derivedValue<int>("answer", [] { return 42; });
        ASSERT_FALSE(all.expired());
        const std::size_t reads = memo.rowReadCount();
        EventLoopTurns turns;
        testing::StartedTask<bool> released(memo.releaseInSlices(turns, perSlice));
        EXPECT_FALSE(released.done());  // the first slice waits for a turn
        ASSERT_TRUE(testing::spinUntil([&] { return released.done(); }));
        EXPECT_TRUE(released.result());
        EXPECT_TRUE(all.expired());
        EXPECT_TRUE(derived.expired());
        EXPECT_EQ(ids(kept), keptIds);  // the reader's rows are left whole
        // The memo stays usable after the release: the rows are read anew, which adds exactly one
        // read.
        EXPECT_EQ(memo.memoizedEntityQuery("bikes", std::nullopt)->size(), 10u);
        EXPECT_EQ(memo.rowReadCount(), reads + 1);
    }
}

TEST_F(EntityQueryMemoTest, StoppedTurnsLetGoOfTheRestAtOnce) {
    for (int i = 0; i < 10; ++i) addBike("b" + std::to_string(i), "p1", "Велосипед");
    // Stops at different moments: before the release starts, right after it, and after one or up
    // to three runs of pending events.
    for (const int hops : {0, 1, 2, 4}) {
        SCOPED_TRACE(hops);
        EntityQueryMemo memo(*store);
        const std::weak_ptr<const std::vector<CachedEntityRecord>> all =
            memo.memoizedEntityQuery("bikes", std::nullopt);
        const std::weak_ptr<const int> derived = memo.derivedValue<int>("answer", [] { return 42; });
        EventLoopTurns turns;
        if (hops == 0) turns.stop();
        // Two rows a slice split the ten rows into five slices, so the stop is meant to land while
        // rows are still held.
        testing::StartedTask<bool> released(memo.releaseInSlices(turns, 2));
        for (int hop = 1; hop < hops && !released.done(); ++hop) testing::spinPending();
        turns.stop();
        ASSERT_TRUE(testing::spinUntil([&] { return released.done(); }));
        // False says the turns were stopped before the slices were through; the data is gone all
        // the same.
        EXPECT_FALSE(released.result());
        EXPECT_TRUE(all.expired());
        EXPECT_TRUE(derived.expired());
        // No waiter may be left behind in the stopped turns.
        EXPECT_EQ(turns.pendingCount(), 0u);
    }
}

}  // namespace
}  // namespace nurv
