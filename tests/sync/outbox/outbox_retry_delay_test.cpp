/*
 * Pins the retry delay as a repeatable function of key and count: it roughly doubles from about
 * five seconds, with a spread that depends on the key, up to a cap of 300000 ms.
 */
#include "sync/outbox/outbox_retry_delay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Expected values printed by outbox_retry_delay_oracle.py, an independent
// implementation of the delay rule.
TEST(OutboxRetryDelayTest, MatchesTheReferenceForCountsOneToEight) {
    struct Case {
        std::string key;
        std::vector<std::int64_t> millis;  // counts 1..8
    };
    // For the first key, count 4 gives 40239 ms, just above 5000 * 8. Count 7 would start from
    // 5000 * 64 = 320000, so the last two columns are the cap for every key.
    const std::vector<Case> cases = {
        {"3f2b8c1e-9a4d-4e7f-8b21-6c5d4e3f2a10", {5498, 10934, 23656, 40239, 89230, 167071, 300000, 300000}},
        {"событие-1", {5808, 11291, 23320, 46472, 85091, 173365, 300000, 300000}},
        {"", {5878, 11823, 23085, 46848, 87753, 163258, 300000, 300000}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.millis.size(); ++i) {
            SCOPED_TRACE(c.key + " n=" + std::to_string(i + 1));
            EXPECT_EQ(outboxRetryDelay(c.key, static_cast<std::int64_t>(i + 1)),
                      std::chrono::milliseconds(c.millis[i]));
        }
    }
}

TEST(OutboxRetryDelayTest, CountsBelowOneCountAsOneAndLargeCountsStayAtTheCap) {
    EXPECT_EQ(outboxRetryDelay("k", 0), outboxRetryDelay("k", 1));
    EXPECT_EQ(outboxRetryDelay("k", -5), outboxRetryDelay("k", 1));
    EXPECT_EQ(outboxRetryDelay("k", 1000000), std::chrono::milliseconds(300000));
}

}  // namespace
}  // namespace nurv
