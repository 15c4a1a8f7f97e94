// The stable sort in slices: exactly what std::stable_sort gives, ties in
// their first order, whatever the slice size; nothing left pending when the
// turns stop.

#include "cache/lists/sorted_in_slices.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace nurv {
namespace {

// A key with few values, so that most items tie, and the item's first
// place, which only a stable sort keeps among ties.
using Item = std::pair<int, std::size_t>;

std::vector<Item> itemsWithTies(std::size_t count, int keys) {
    std::vector<Item> items;
    for (std::size_t at = 0; at < count; ++at)
        items.emplace_back(static_cast<int>((at * 7 + at / 3) % static_cast<std::size_t>(keys)), at);
    return items;
}

bool keyBefore(const Item& a, const Item& b) { return a.first < b.first; }

// Checks that the items sorted in slices of every given size stand as
// std::stable_sort stands them.
void expectTheStableSortAtEverySize(const std::vector<Item>& input, const std::vector<std::size_t>& slices) {
    std::vector<Item> expected = input;
    std::stable_sort(expected.begin(), expected.end(), keyBefore);
    for (const std::size_t slice : slices) {
        SCOPED_TRACE("per " + std::to_string(slice));
        std::vector<Item> items = input;
        EventLoopTurns turns;
        testing::StartedTask<bool> sorted(stableSortInSlices(items, keyBefore, turns, slice));
        ASSERT_TRUE(testing::spinUntil([&] { return sorted.done(); }));
        EXPECT_TRUE(sorted.result());
        EXPECT_EQ(items, expected);
    }
}

TEST(StableSortInSlicesTest, GivesWhatTheStableSortInOneGoGives) {
    struct Case {
        std::size_t count;
        int keys;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{17, 3}, Case{100, 5}, Case{257, 1}, Case{300, 300}}) {
        SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.keys) + " keys");
        expectTheStableSortAtEverySize(itemsWithTies(c.count, c.keys),
                                       {0, 1, 2, 3, 7, c.count > 1 ? c.count - 1 : 1, c.count, c.count + 5});
    }
}

TEST(StableSortInSlicesTest, RunsInOrderAlreadyStandAsTheStableSortInOneGoStandsThem) {
    // Keys upwards with ties (all in order already), and runs of five keys
    // upwards whose runs stand downwards (each run in order, not the whole).
    std::vector<Item> upwards;
    std::vector<Item> runsDownwards;
    for (std::size_t at = 0; at < 40; ++at) {
        upwards.emplace_back(static_cast<int>(at / 3), at);
        runsDownwards.emplace_back(static_cast<int>((7 - at / 5) * 10 + at % 5 / 2), at);
    }
    for (const std::vector<Item>& input : {upwards, runsDownwards})
        expectTheStableSortAtEverySize(input, {1, 3, 5, 10, 40});
}

TEST(StableSortInSlicesTest, StoppedTurnsEndTheSortWithNothingPending) {
    for (const int hops : {0, 1, 3, 6}) {
        SCOPED_TRACE(hops);
        std::vector<Item> items = itemsWithTies(64, 4);
        EventLoopTurns turns;
        if (hops == 0) turns.stop();
        testing::StartedTask<bool> sorted(stableSortInSlices(items, keyBefore, turns, 4));
        for (int hop = 1; hop < hops && !sorted.done(); ++hop) testing::spinPending();
        turns.stop();
        ASSERT_TRUE(testing::spinUntil([&] { return sorted.done(); }));
        EXPECT_FALSE(sorted.result());
        EXPECT_EQ(turns.pendingCount(), 0u);
    }
}

}  // namespace
}  // namespace nurv
