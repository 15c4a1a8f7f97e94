// The pass's clients lookup built in slices: the same records as the lookup
// built in one go, held for the pass, none without held rows, and nothing
// held when the turns stop.

#include "cache/lists/client_lookup_slices.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/paged_entity_stream.h"

#include <gtest/gtest.h>

#include "seeded_entity_cache.h"
#include "support/async_test.h"

#include <string>

namespace nurv {
namespace {

class ClientLookupSlicesTest : public testing::SeededEntityCacheTest {
protected:
    // The pass's client rows, as its client list holds them.
    void holdClientRows(EntityQueryMemo& memo) {
        EventLoopTurns turns;
        testing::StartedTask<std::optional<CachedRows>> read(
            memoizedEntityQueryInPages(memo, "clients", std::nullopt, turns));
        ASSERT_TRUE(testing::spinUntil([&] { return read.done(); }));
        ASSERT_TRUE(read.result().has_value());
    }
    static std::string lookupLine(const ClientLookupRecord* client) {
        if (client == nullptr) return "-";
        return std::to_string(client->id) + "|" + client->local_client_id + "|" + client->display_name + "|" +
               client->phone_normalized;
    }
};

TEST_F(ClientLookupSlicesTest, TheLookupBuiltInSlicesIsTheLookupBuiltInOneGo) {
    const EntityCacheListReader reader(*store);
    const CachedClientsMap whole = reader.mapCachedClientsById();
    std::vector<std::string> ids;
    streamCachedEntities(
        *store, "clients", nullptr, std::nullopt, [&ids](CachedEntityRecord&& row) { ids.push_back(row.entity_id); },
        CachedColumns::payload);
    ASSERT_GT(ids.size(), 2u);
    ids.push_back("no-such-client");
    for (const std::size_t rowsPerSlice : {std::size_t{1}, std::size_t{2}, ids.size() + 3}) {
        EntityQueryMemo memo = reader.newMemo();
        holdClientRows(memo);
        EventLoopTurns turns;
        testing::StartedTask<bool> sliced(holdClientsLookupInSlices(memo, turns, rowsPerSlice));
        ASSERT_TRUE(testing::spinUntil([&] { return sliced.done(); }));
        ASSERT_TRUE(sliced.result());
        const std::size_t reads = memo.rowReadCount();
        // The pass's readers get the lookup built in slices, without a read.
        const CachedClientsMap held = reader.mapCachedClientsById(&memo);
        EXPECT_EQ(memo.rowReadCount(), reads);
        EXPECT_EQ(held.size(), whole.size());
        for (const std::string& id : ids)
            EXPECT_EQ(lookupLine(held.find(id)), lookupLine(whole.find(id))) << id << " " << rowsPerSlice;
    }
}

TEST_F(ClientLookupSlicesTest, WithoutHeldRowsOrWithStoppedTurnsNothingIsHeld) {
    const EntityCacheListReader reader(*store);
    EntityQueryMemo bare = reader.newMemo();
    EventLoopTurns turns;
    testing::StartedTask<bool> none(holdClientsLookupInSlices(bare, turns));
    ASSERT_TRUE(none.done());
    EXPECT_TRUE(none.result());
    EXPECT_EQ(bare.rowReadCount(), 0u);

    EntityQueryMemo memo = reader.newMemo();
    holdClientRows(memo);
    EventLoopTurns stopped;
    testing::StartedTask<bool> sliced(holdClientsLookupInSlices(memo, stopped, 1));
    stopped.stop();
    ASSERT_TRUE(sliced.done());
    EXPECT_FALSE(sliced.result());
    // The lookup is built from the held rows when first asked, not from a
    // half-built one.
    const CachedClientsMap whole = reader.mapCachedClientsById();
    EXPECT_EQ(reader.mapCachedClientsById(&memo).size(), whole.size());
}

}  // namespace
}  // namespace nurv
