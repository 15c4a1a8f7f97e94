/*
 * Covers the record of announced withdrawals, the notices shown after saving personal settings,
 * and the theme applied after login. The announcement store receives its fetch, read and write as
 * callbacks, so a local map can serve as the settings. The theme test also injects the fallback
 * read and the current user, which lets it change the signed-in user between two otherwise equal
 * calls.
 */
#include "navigation/workspace/partner_withdrawal_announcements.h"
#include "navigation/workspace/personal_settings_save.h"
#include "navigation/workspace/user_workspace_preferences.h"
#include "preference_store_fixture.h"

#include "core/database/main_database.h"
#include "ui/theme/app_theme.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <map>

namespace nurv {
namespace {

QCoro::Task<std::vector<Json>> twoAlerts() { co_return std::vector<Json>{Json{{"id", "w2"}}, Json{{"id", "w1"}}}; }

TEST(PartnerWithdrawalAnnouncementsTest, KeyIdsAndFetchedAlerts) {
    EXPECT_EQ(partnerWithdrawalAnnouncedKey("https://srv.example", "u-7"),
              "partner.withdrawal.announced.https://srv.example.u-7");
    // An empty user id still yields a key, ending in the separating dot.
    EXPECT_EQ(partnerWithdrawalAnnouncedKey("https://srv.example", ""),
              "partner.withdrawal.announced.https://srv.example.");

    std::map<std::string, std::string> settings;
    PartnerWithdrawalAnnouncementStore store(
        [] { return twoAlerts(); },
        [&settings](const std::string& key) -> std::optional<std::string> {
            auto found = settings.find(key);
            if (found == settings.end()) return std::nullopt;
            return found->second;
        },
        [&settings](const std::string& key, const std::string& value) { settings[key] = value; });
    EXPECT_TRUE(store.lastAlerts().empty());
    std::size_t stored = 0;
    // One refresh both hands the alerts to the callback and keeps them for lastAlerts(), so both
    // counts go from 0 to 2.
    testing::runTask(store.refresh([&stored](const std::vector<Json>& alerts) { stored = alerts.size(); }));
    EXPECT_EQ(stored, 2u);
    EXPECT_EQ(store.lastAlerts().size(), 2u);

    // Ids are written in text order whatever order they come in, so "w10" stands before "w9".
    store.storeAnnouncedIds("k", {"w9", "w10", "a1"});
    EXPECT_EQ(settings["k"], R"(["a1","w10","w9"])");
    EXPECT_EQ(store.announcedIds("k"), (std::set<std::string>{"a1", "w10", "w9"}));
    settings["k"] = "{broken";
    EXPECT_TRUE(store.announcedIds("k").empty());
    // One element that is not a string voids the whole list: "a" is not kept. Broken JSON and a
    // missing key also read as an empty set, without an exception.
    settings["k"] = R"(["a", 5])";
    EXPECT_TRUE(store.announcedIds("k").empty());
    EXPECT_TRUE(store.announcedIds("missing").empty());
}

class PersonalSettingsTest : public testing::PreferenceStoreTest {
protected:
    // Compact mode lives outside the fixture and would carry over from one test to the next, so it
    // is set to true before and after each.
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        workspaceCompactMode().set(true);
    }
    void TearDown() override { workspaceCompactMode().set(true); }
};

// The panel changes the text only after a successful save; a failure reads the same for both
// panels.
TEST(PersonalSettingsNotices, EachPanelAndAFailure) {
    EXPECT_EQ(personalSettingsSavedNotice(PersonalSettingsPanel::startAndPoint, false),
              "Не удалось сохранить все настройки. Повтори сохранение.");
    EXPECT_EQ(personalSettingsSavedNotice(PersonalSettingsPanel::appearance, false),
              "Не удалось сохранить все настройки. Повтори сохранение.");
    EXPECT_EQ(personalSettingsSavedNotice(PersonalSettingsPanel::startAndPoint, true),
              "Сохранено для твоего аккаунта на этом ПК. Стартовый раздел и выбор точки применятся "
              "при следующем входе.");
    EXPECT_EQ(personalSettingsSavedNotice(PersonalSettingsPanel::appearance, true),
              "Внешний вид сохранён для твоего аккаунта на этом ПК.");
}

// The strings are taken by value because a coroutine frame keeps its own copy of such parameters.
// The asked pointer must outlive the task.
QCoro::Task<std::optional<std::string>> readFallback(std::string key, std::string* asked, std::string value) {
    *asked = key;
    co_return value;
}

TEST_F(PersonalSettingsTest, ThemeFallbackOnlyForTheSameUser) {
    ValueNotifier<AppThemeChoice> theme(AppThemeChoice::light);
    // The store is bound by integer id, 97 for server user "a", while the fallback key below ends
    // in the server id itself.
    store->bindPreferenceUser("97");
    std::string asked;
    std::optional<std::string> signedIn = "a";
    auto read = [&asked](std::string key) { return readFallback(std::move(key), &asked, "true"); };
    auto current = [&signedIn] { return signedIn; };

    signedIn = "b";  // another user signed in while the read ran
    // The fallback is read, as the recorded key shows, but its "true" is dropped because the
    // current user is now "b" and not "a". The theme stays light.
    testing::runTask(applyUserThemeAfterLogin(store.get(), &theme, "a", read, current));
    EXPECT_EQ(asked, "nurv3.shell.dark.a");
    EXPECT_EQ(theme.value(), AppThemeChoice::light);

    signedIn = "a";
    // With "a" still signed in, the same "true" turns the theme dark and is also saved as the
    // store's app.theme.
    testing::runTask(applyUserThemeAfterLogin(store.get(), &theme, "a", read, current));
    EXPECT_EQ(theme.value(), AppThemeChoice::dark);
    EXPECT_EQ(store->value("app.theme"), "dark");
}

}  // namespace
}  // namespace nurv
