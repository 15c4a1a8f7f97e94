/*
 * Checks how saved list filter values are read back: a key with no value gives the caller's
 * fallback, flags are compared with one exact spelling, and repair sort keys are mapped to short
 * names. Each test builds its own StoredListFilters from literal pairs, so no state passes between
 * them.
 */
#include "shell/lists/list_filter_preferences.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using namespace list_filters;

TEST(ListFilterTextsTest, StoredValuesReadWithTheirFallbacks) {
    const StoredListFilters stored({{kRepairSearch, "иванов"},
                                    {kRepairSortAsc, "FALSE"},
                                    {kServicesSortAsc, "false"},
                                    {kUsersRole, "True"},
                                    {kEmployeesPoint, "true"},
                                    {kRepairStatus, "ready"}});
    EXPECT_EQ(stored.text(kRepairSearch), "иванов");
    EXPECT_EQ(stored.text(kRepairEmployee, "все"), "все");
    EXPECT_EQ(stored.stored(kRepairEmployee), std::nullopt);
    EXPECT_TRUE(stored.ascending(kRepairSortAsc));  // only exactly "false" turns it
    EXPECT_FALSE(stored.ascending(kServicesSortAsc));
    // The key is absent from the map, and a missing value means ascending.
    EXPECT_TRUE(stored.ascending(kServicesSortKey));
    EXPECT_FALSE(stored.flagSet(kUsersRole));  // only exactly "true" sets it
    EXPECT_TRUE(stored.flagSet(kEmployeesPoint));
    // A non-empty second argument wins over the saved "ready"; an empty one lets the saved status
    // through.
    EXPECT_EQ(stored.statusFilter(kRepairStatus, "in_progress"), "in_progress");
    EXPECT_EQ(stored.statusFilter(kRepairStatus, ""), "ready");
}

TEST(ListFilterTextsTest, SortKeys) {
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"Due", "accepted"}, {" Due ", "accepted"}, {"payment_status", "payment"}, {" Client ", "client"}, {"", ""}};
    for (const auto& [stored, expected] : keys) {
        // Spaces around the key don't matter: " Due " and "Due" both give "accepted". An empty key
        // stays empty, the same result as a missing one.
        EXPECT_EQ(StoredListFilters({{kRepairSortKey, stored}}).repairSortKey(), expected);
    }
    EXPECT_EQ(StoredListFilters({}).repairSortKey(), "");
}

}  // namespace
}  // namespace nurv
