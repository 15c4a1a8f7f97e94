// The top bar's suggestions come from the running rentals the shell's lists
// hold and from the local hits; a keystroke reads no rental from the
// database.

#include "shell/frame/top_bar_search.h"

#include "core/database/ui_preference_store.h"
#include "shell/search/local_search_service.h"

#include "shell_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

RentalRecord topBarRentalItem(const std::string& group, const std::string& client, const std::string& bike) {
    RentalRecord record;
    record.group_id = group;
    record.client_name = client;
    record.client_phone = "+7 916 200-00-00";
    record.inventory_name = bike;
    return record;
}

class TopBarSearchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        db().execute(
            "INSERT INTO clients (id, last_name, first_name, middle_name, phone, cached_at) "
            "VALUES (12, 'Семенов', 'Олег', '', '+7 999 100-00-00', 'now')");
        preferences = std::make_unique<UiPreferenceStore>(*database);
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        search = std::make_unique<LocalSearchService>(std::make_unique<MainDatabase>(location), *preferences, clock);
    }
    void TearDown() override {
        search.reset();
        preferences.reset();
        ShellTest::TearDown();
    }

    std::vector<ShellSearchResult> type(std::vector<RentalRecord> running, const std::string& query) {
        return settle(searchTopBar(std::move(running), search.get(), query));
    }

    std::unique_ptr<UiPreferenceStore> preferences;
    std::unique_ptr<LocalSearchService> search;
};

TEST_F(TopBarSearchTest, RunningRentalsOfTheListsFirstThenLocalHits) {
    std::vector<RentalRecord> running = {topBarRentalItem("g-1", "Семёнов Пётр", "Stels 1"),
                                         topBarRentalItem("g-2", "Орлова", "Forward"),
                                         topBarRentalItem("g-1", "Семёнов Пётр", "Шлем")};
    running[1].client_phone = "+7 903 000-00-00";
    const std::vector<ShellSearchResult> found = type(running, "семенов");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].kind, Nurv3SearchKind::rental);
    EXPECT_EQ(found[0].id, "g-1");
    EXPECT_EQ(found[0].title, "Семёнов Пётр");
    EXPECT_EQ(found[0].subtitle, "Катается · Stels 1, Шлем");
    EXPECT_FALSE(found[0].hit.has_value());
    EXPECT_EQ(found[1].kind, Nurv3SearchKind::client);
    EXPECT_EQ(found[1].id, "client:legacy:12");
    ASSERT_TRUE(found[1].hit.has_value());

    // A rental the lists do not hold is not suggested; the phone of one
    // they hold is found by its domestic form.
    EXPECT_EQ(type({}, "семенов").size(), 1u);
    const std::vector<ShellSearchResult> byPhone = type(running, "8 916 200");
    ASSERT_EQ(byPhone.size(), 1u);
    EXPECT_EQ(byPhone[0].id, "g-1");
    const std::vector<ShellSearchResult> nothing = type(running, "никого");
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_EQ(nothing[0].kind, Nurv3SearchKind::none);
    EXPECT_EQ(nothing[0].title, "Ничего не найдено");
    EXPECT_TRUE(type(running, "с").empty());
}

}  // namespace
}  // namespace nurv::testing
