// The personal workspace preferences: defaults of odd stored values, the
// keys each mode writes in one go, a save without a signed-in user, and the
// leave question.
#include "settings/screens/personal/personal_workspace_preferences.h"

#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/data_location.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

// Each test gets its own database in a temporary directory with user "7" bound. The store is built
// on the database, so it is declared after it and destroyed before it.
class PersonalWorkspacePreferencesTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        // Runs first because the database path below is taken from tempDir().
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        store = std::make_unique<UiPreferenceStore>(*database);
        store->bindPreferenceUser(std::string("7"));
    }
    // Pages made here share one store but have separate state. The callbacks capture the fixture
    // and read save when the question is asked, so a test can change the answer after the page
    // exists.
    PersonalSettingsHandle page(PersonalSettingsMode mode) {
        auto made = std::make_shared<PersonalSettingsPage>(*store, mode);
        made->leaveDialog = [this] { return leaveAnswer(save); };
        // Records each call in order, so a test can tell "not applied" (empty list) from "applied
        // with false".
        made->applyCompact = [this](bool on) { compactApplied.push_back(on); };
        return made;
    }
    // Takes the answer by value, so the coroutine keeps its own copy, and finishes without waiting
    // for anything.
    static QCoro::Task<bool> leaveAnswer(bool answer) { co_return answer; }
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
    bool save = false;
    std::vector<bool> compactApplied;
};

// An unknown start section falls back to "home" ("shop" and "bookings" both do), and compact is
// switched off only by the text "false": "0" in the second case still reads as true.
TEST_F(PersonalWorkspacePreferencesTest, StoredValuesReadWithTheirDefaults) {
    const struct {
        std::map<std::string, std::string> stored;
        std::string start;
        bool remember;
        bool compact;
    } cases[] = {
        {{}, "home", true, true},
        {{{"workspace.start", "shop"}, {"workspace.compact", "0"}}, "home", true, true},
        {{{"workspace.start", "bookings"}, {"workspace.compact", "true"}}, "home", true, true},
        {{{"workspace.start", "repair"}, {"workspace.remember_point", "false"}, {"workspace.compact", "false"}},
         "repair",
         false,
         false},
    };
    for (const auto& c : cases) {
        // Passes through the signed-out state, so each case starts from a new binding of the same
        // user.
        store->bindPreferenceUser(std::nullopt);
        store->bindPreferenceUser(std::string("7"));
        // All three keys are written in each case, with the case's own values laid over them.
        // Otherwise a value saved by one case, such as "repair", would still be there for the
        // next.
        std::map<std::string, std::string> all = {
            {"workspace.start", ""}, {"workspace.remember_point", ""}, {"workspace.compact", ""}};
        for (const auto& [k, v] : c.stored) all[k] = v;
        store->saveUserViewPreferences(all);
        const PersonalSettingsHandle p = page(PersonalSettingsMode::workspace);
        testing::runTask(loadPersonalWorkspacePreferences(p));
        EXPECT_EQ(p->state().startSection, c.start);
        EXPECT_EQ(p->state().rememberPoint, c.remember);
        EXPECT_EQ(p->state().compact, c.compact);
        EXPECT_FALSE(p->state().busy);
    }
}

TEST_F(PersonalWorkspacePreferencesTest, EachModeSavesItsKeys) {
    const PersonalSettingsHandle workspace = page(PersonalSettingsMode::workspace);
    // compact is changed here too, although workspace mode doesn't save it; the checks below show
    // that the key stays absent and that nothing is applied to the window.
    workspace->update([](PersonalSettingsPageState& s) {
        s.startSection = "rental";
        s.rememberPoint = false;
        s.compact = false;
        s.dirty = true;
    });
    testing::runTask(savePersonalWorkspacePreferences(workspace));
    EXPECT_EQ(workspace->state().status,
              "Сохранено для твоего аккаунта на этом ПК. Стартовый раздел и выбор точки "
              "применятся при следующем входе.");
    EXPECT_FALSE(workspace->state().dirty);
    EXPECT_EQ(store->readUserViewPreference("workspace.start"), "rental");
    EXPECT_EQ(store->readUserViewPreference("workspace.remember_point"), "false");
    EXPECT_EQ(store->readUserViewPreference("workspace.compact"), std::nullopt);  // not this mode's key
    EXPECT_TRUE(compactApplied.empty());

    // A second page on the same store: it writes the one key that the workspace page left out.
    const PersonalSettingsHandle appearance = page(PersonalSettingsMode::appearance);
    appearance->update([](PersonalSettingsPageState& s) {
        s.compact = false;
        s.dirty = true;
    });
    testing::runTask(savePersonalWorkspacePreferences(appearance));
    EXPECT_EQ(appearance->state().status, "Внешний вид сохранён для твоего аккаунта на этом ПК.");
    EXPECT_EQ(store->readUserViewPreference("workspace.compact"), "false");
    // Exactly one call, with the saved value: an appearance save also applies the density at once,
    // where a workspace save did not.
    EXPECT_EQ(compactApplied, std::vector<bool>{false});

    // Nobody signed in: the failure text, the changes stay unsaved.
    store->bindPreferenceUser(std::nullopt);
    // The successful save cleared dirty, so it is set again; only then does the check for dirty
    // after the failure say that the flag was kept for another try.
    appearance->update([](PersonalSettingsPageState& s) { s.dirty = true; });
    testing::runTask(savePersonalWorkspacePreferences(appearance));
    EXPECT_EQ(appearance->state().status, "Не удалось сохранить все настройки. Повтори сохранение.");
    EXPECT_TRUE(appearance->state().dirty);
}

TEST_F(PersonalWorkspacePreferencesTest, StartRegistersTheGuardAndLoads) {
    // "bookings" is not accepted as a start section, so the load inside the start step has to turn
    // it into "home".
    store->saveUserViewPreferences({{"workspace.start", "bookings"}});
    LeaveGuardRegistry guards;
    const PersonalSettingsHandle p = page(PersonalSettingsMode::workspace);
    testing::runTask(startPersonalWorkspaceSettings(p, &guards, this));
    EXPECT_EQ(guards.size(), 1u);
    EXPECT_EQ(p->state().startSection, "home");
    p->update([](PersonalSettingsPageState& s) { s.dirty = true; });
    save = false;
    // The registry reaches the page's own question: the page is dirty and the answer is false, so
    // leaving is refused.
    EXPECT_FALSE(testing::runTask(guards.confirmLeaveGuards()));
}

// Walks through the four outcomes in turn: clean leaves, dirty with a false answer stays, dirty
// while busy stays whatever the answer would be, and dirty with a true answer saves and leaves.
TEST_F(PersonalWorkspacePreferencesTest, LeaveQuestion) {
    const PersonalSettingsHandle p = page(PersonalSettingsMode::workspace);
    EXPECT_TRUE(testing::runTask(confirmLeavePersonalPreferences(p)));
    p->update([](PersonalSettingsPageState& s) { s.dirty = true; });
    save = false;
    EXPECT_FALSE(testing::runTask(confirmLeavePersonalPreferences(p)));
    p->update([](PersonalSettingsPageState& s) { s.busy = true; });
    save = true;
    EXPECT_FALSE(testing::runTask(confirmLeavePersonalPreferences(p)));  // busy: no question
    p->update([](PersonalSettingsPageState& s) { s.busy = false; });
    EXPECT_TRUE(testing::runTask(confirmLeavePersonalPreferences(p)));
    // Nothing had been stored under this key before, so finding the page's unedited "home" proves
    // that the true answer ran a save.
    EXPECT_EQ(store->readUserViewPreference("workspace.start"), "home");
}

}  // namespace
}  // namespace nurv
