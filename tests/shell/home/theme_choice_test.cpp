/*
 * Checks the theme choice against a real database in a temporary directory. Setting a choice
 * changes the notifier and stores the value application-wide, and under the user's own key as well
 * once a user is bound. The home toggle goes by the colours in force and ends in a definite light
 * or dark.
 */
#include "shell/home/theme_choice.h"

#include "core/database/main_database.h"
#include "support/data_location.h"
#include "support/temp_dir.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

class ThemeChoiceTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location = testing::dataLocationIn(tempDir());
        database = std::make_unique<MainDatabase>(location);
        store = std::make_unique<UiPreferenceStore>(*database);
    }
    void TearDown() override {
        setAppDarkMode(false);
        // The store was built over the database, so it goes first. Both go before the base class
        // tears down, as the database lives in its directory.
        store.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
    ValueNotifier<AppThemeChoice> choice{AppThemeChoice::light};
};

TEST_F(ThemeChoiceTest, StoredApplicationWideAndForTheSignedInUser) {
    EXPECT_TRUE(setThemeChoice(choice, *store, AppThemeChoice::system));
    EXPECT_EQ(choice.value(), AppThemeChoice::system);
    EXPECT_EQ(readAppMetaValue(*database, "ui.app.theme"), "system");
    EXPECT_EQ(readAppMetaValue(*database, "ui.user.7.workspace.theme"), std::nullopt);  // nobody signed in
    store->bindPreferenceUser(std::string("7"));
    EXPECT_TRUE(setThemeChoice(choice, *store, AppThemeChoice::dark));
    EXPECT_EQ(readAppMetaValue(*database, "ui.app.theme"), "dark");
    EXPECT_EQ(readAppMetaValue(*database, "ui.user.7.workspace.theme"), "dark");
}

// The choice is "system" both times, so only the dark-mode flag can decide the outcome.
TEST_F(ThemeChoiceTest, TheHomeToggleFollowsTheColoursInForce) {
    choice.set(AppThemeChoice::system);
    setAppDarkMode(true);  // the system is dark
    toggleThemeFromHome(choice, *store);
    EXPECT_EQ(choice.value(), AppThemeChoice::light);
    setAppDarkMode(false);
    choice.set(AppThemeChoice::system);
    toggleThemeFromHome(choice, *store);
    EXPECT_EQ(choice.value(), AppThemeChoice::dark);
}

}  // namespace
}  // namespace nurv
