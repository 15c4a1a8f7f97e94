// The record of executing and finished support commands.

#include "rules/support/support_command_tracker.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv::testing {
namespace {

// Puts the command record through begin and finish and checks that an id is taken up once while it
// is being executed or still listed as handled. The handled list is bounded, oldest id at the
// front, so an id pushed out of it can begin again. The free function that finishes a command goes
// by the trimmed id and leaves the record as it is when the id is invalid.
TEST(SupportCommandTrackerTest, KeepsAtMost256AndRunsNoCommandTwice) {
    SupportCommandTracker commands;
    EXPECT_TRUE(commands.begin("c1"));
    EXPECT_FALSE(commands.begin("c1"));  // being executed
    commands.finish("c1");
    EXPECT_FALSE(commands.executing("c1"));
    EXPECT_FALSE(commands.begin("c1"));  // handled
    // With c1 already finished, c2 to c257 bring the total to 257 ids, one more than the list
    // holds.
    for (int i = 2; i <= 257; ++i) {
        ASSERT_TRUE(commands.begin("c" + std::to_string(i)));
        commands.finish("c" + std::to_string(i));
    }
    EXPECT_EQ(commands.handledIds().size(), 256u);
    EXPECT_EQ(commands.handledIds().front(), "c2");  // the 257th pushed out the first
    EXPECT_TRUE(commands.begin("c1"));
    commands.finish("c2");  // already listed: not again
    EXPECT_EQ(commands.handledIds().size(), 256u);
}

TEST(SupportCommandTrackerTest, FinishingNormalisesTheIdAndSkipsAnInvalidOne) {
    SupportCommandTracker commands;
    ASSERT_TRUE(commands.begin("c1"));
    markSupportCommandFinished(commands, " c1 ");
    EXPECT_FALSE(commands.executing("c1"));
    EXPECT_TRUE(commands.handled("c1"));
    // The space inside the id cannot be trimmed away, so nothing is added and c1 stays the one
    // handled id.
    markSupportCommandFinished(commands, "bad id");
    EXPECT_EQ(commands.handledIds().size(), 1u);
}

}  // namespace
}  // namespace nurv::testing
