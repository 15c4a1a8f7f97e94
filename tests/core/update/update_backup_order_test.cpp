// The order in which the update housekeeping removes backup folders: all
// but the newest, ties by the lower-cased path descending; one folder or
// none removes nothing.

#include "core/update/update_housekeeping.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nurv {
namespace {

TEST(UpdateBackupOrderTest, AllButTheNewest) {
    const Instant noon = *Instant::parseIso8601("2026-03-05T12:00:00Z");
    EXPECT_TRUE(orderUpdateBackupsForRemoval({}).empty());
    EXPECT_TRUE(orderUpdateBackupsForRemoval({{"/b/update_1", noon}}).empty());
    EXPECT_EQ(orderUpdateBackupsForRemoval({{"/b/update_1", noon - std::chrono::hours(2)},
                                            {"/b/update_2", noon},
                                            {"/b/update_3", noon - std::chrono::hours(1)}}),
              (std::vector<std::string>{"/b/update_3", "/b/update_1"}));
    // Equal times: the path that sorts last lower-cased remains.
    EXPECT_EQ(orderUpdateBackupsForRemoval({{"/b/UPDATE_b", noon}, {"/b/update_a", noon}}),
              std::vector<std::string>{"/b/update_a"});
}

}  // namespace
}  // namespace nurv
