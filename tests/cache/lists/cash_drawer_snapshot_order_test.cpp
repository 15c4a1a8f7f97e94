/*
 * Pins the rule that decides whether a candidate cash drawer snapshot, the first argument,
 * replaces the current one, the second. The candidate must be complete; then the higher version
 * wins, and observation time breaks a tie.
 */
#include "cache/lists/cash_drawer_snapshot_store.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

// The 64-character hash is always filled in, so a snapshot from here lacks only the version or
// time passed as nullopt.
CashDrawerSnapshot drawer(std::optional<std::int64_t> version, std::optional<const char*> observedAt) {
    CashDrawerSnapshot snapshot;
    snapshot.point_id = "srv-center";
    snapshot.drawer_version = version;
    snapshot.drawer_hash = std::string(64, 'a');
    if (observedAt) snapshot.observed_at = Instant::parseIso8601(*observedAt);
    return snapshot;
}

TEST(CashDrawerSnapshotOrder, ACompleteSnapshotReplacesAnOlderOne) {
    const CashDrawerSnapshot five = drawer(5, "2026-05-01T10:00:00Z");
    // Version outranks time: 5 beats 4 even though 4 was observed an hour later.
    EXPECT_TRUE(isNewerCashDrawerSnapshot(five, drawer(4, "2026-05-01T11:00:00Z")));
    EXPECT_FALSE(isNewerCashDrawerSnapshot(five, drawer(6, "2026-05-01T09:00:00Z")));
    EXPECT_TRUE(isNewerCashDrawerSnapshot(five, drawer(5, "2026-05-01T09:59:59Z")));
    // An exact tie is not newer, so the same snapshot arriving twice replaces nothing.
    EXPECT_FALSE(isNewerCashDrawerSnapshot(five, drawer(5, "2026-05-01T10:00:00Z")));
    EXPECT_TRUE(isNewerCashDrawerSnapshot(five, drawer(5, std::nullopt)));
    EXPECT_TRUE(isNewerCashDrawerSnapshot(five, drawer(std::nullopt, std::nullopt)));

    // An incomplete candidate never replaces anything.
    CashDrawerSnapshot optimistic = five;
    optimistic.optimistic_operation_id = "op-1";
    EXPECT_FALSE(isNewerCashDrawerSnapshot(optimistic, drawer(std::nullopt, std::nullopt)));
    // Version 7 would beat 4, but without an observation time it is incomplete.
    EXPECT_FALSE(isNewerCashDrawerSnapshot(drawer(7, std::nullopt), drawer(4, "2026-05-01T10:00:00Z")));
    CashDrawerSnapshot badHash = five;
    badHash.drawer_hash = "abc";
    EXPECT_FALSE(isNewerCashDrawerSnapshot(badHash, drawer(1, std::nullopt)));
}

}  // namespace
}  // namespace nurv
