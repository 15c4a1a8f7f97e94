#include "shell/lists/list_filter_preferences.h"

#include "shell_fixture.h"

namespace nurv {
namespace {

using namespace list_filters;

class ListFilterPreferencesTest : public testing::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        store = std::make_unique<UiPreferenceStore>(*database);
    }
    void TearDown() override {
        store.reset();
        ShellTest::TearDown();
    }
    std::optional<StoredListFilters> restore(const std::vector<std::string>& names, bool shown = true) {
        std::optional<StoredListFilters> applied;
        const bool done = settle(restoreListFilters(
            *store, names, [shown] { return shown; }, [&](const StoredListFilters& values) { applied = values; }));
        EXPECT_EQ(done, applied.has_value());
        return applied;
    }
    void stored(const std::string& name, const std::string& value) { putMeta("ui.user.u1." + name, value); }

    std::unique_ptr<UiPreferenceStore> store;
};

TEST_F(ListFilterPreferencesTest, NobodySignedInRestoresDefaults) {
    stored(kClientsSearch, "иванов");
    const auto values = restore(clientsNames());
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->text(kClientsSearch), "");
    EXPECT_TRUE(values->ascending(kClientsSortAsc));
}

TEST_F(ListFilterPreferencesTest, RestoresStoredValuesWithFallbacks) {
    store->bindPreferenceUser(std::string("u1"));
    stored(kClientsSearch, "иванов");
    stored(kClientsSortAsc, "FALSE");
    stored(kPartsSortAsc, "false");
    stored(kPartsHideZero, "True");
    stored(kShopSection, "bikes");
    stored(kRepairSortKey, " Due ");
    stored(kRepairStatus, "ready");
    const auto clients = restore(clientsNames());
    ASSERT_TRUE(clients.has_value());
    EXPECT_EQ(clients->text(kClientsSearch), "иванов");
    EXPECT_TRUE(clients->ascending(kClientsSortAsc));
    EXPECT_EQ(clients->text(kClientsSortKey, "name"), "name");

    const auto parts = restore(partsNames());
    EXPECT_FALSE(parts->ascending(kPartsSortAsc));
    EXPECT_FALSE(parts->flagSet(kPartsHideZero));

    EXPECT_EQ(restoredShopSection(restore(shopNames())->stored(kShopSection)), ShopSection::all);
    EXPECT_EQ(restoredShopSection(std::string("oldBikes")), ShopSection::oldBikes);

    const auto repair = restore(repairNames());
    EXPECT_EQ(repair->repairSortKey(), "accepted");
    EXPECT_EQ(repair->statusFilter(kRepairStatus, "in_progress"), "in_progress");
    EXPECT_EQ(repair->statusFilter(kRepairStatus, ""), "ready");
}

TEST_F(ListFilterPreferencesTest, ClosedScreenAppliesNothing) {
    store->bindPreferenceUser(std::string("u1"));
    stored(kUsersRole, "admin");
    EXPECT_FALSE(restore(usersNames(), false).has_value());
}

TEST(ListFilterTextsTest, SortKeysAndSections) {
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"Due", "accepted"}, {"payment_status", "payment"}, {" Client ", "client"}, {"", ""}};
    for (const auto& [stored, expected] : keys) {
        EXPECT_EQ(StoredListFilters({{kRepairSortKey, stored}}).repairSortKey(), expected);
    }
    EXPECT_EQ(StoredListFilters({}).repairSortKey(), "");
    EXPECT_EQ(shopDisplaySection(true, true), "Новые велосипеды");
    EXPECT_EQ(shopDisplaySection(false, true), "Аксессуары");
    EXPECT_EQ(shopDisplaySection(false, false), "Запчасти");
    EXPECT_EQ(shopSections().size(), 5u);
}

}  // namespace
}  // namespace nurv
