/*
 * Runs the workspace preferences against a real settings database, from sign-in to sign-out. Tests
 * write raw rows with storeRaw(), bind a user, and let load() fill the WorkspaceState; the binding
 * must come first, as it decides whose rows are read. Saved results are checked in the database
 * itself. Signed deliveries come from a fake that hands out whatever a test has put in its fields.
 */
#include "navigation/workspace/user_workspace_preferences.h"
#include "preference_store_fixture.h"

#include "navigation/layout/ui_layout_json.h"
#include "ui/theme/app_theme.h"
#include "ui/user_view_preference.h"

#include "support/async_test.h"
#include "support/child_process.h"
#include "support/fake_clock.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace nurv {
namespace {

class FakeSignedSettings : public SignedWorkspaceSettings {
public:
    QCoro::Task<std::optional<SignedCommonSettingsDelivery>> loadCommonSettings(bool force) override {
        // Once set, the flag stays set, so a single check at the end covers every earlier call.
        forced = forced || force;
        // An unset field is returned as an empty optional, which stands for no delivery.
        co_return std::optional<SignedCommonSettingsDelivery>(common);
    }
    QCoro::Task<std::optional<SignedWorkflowSettingsDelivery>> loadWindowsWorkflowSettings(bool) override {
        co_return std::optional<SignedWorkflowSettingsDelivery>(workflow);
    }
    std::optional<SignedCommonSettingsDelivery> common;
    std::optional<SignedWorkflowSettingsDelivery> workflow;
    bool forced = false;
};

class UserWorkspacePreferencesTest : public testing::PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        workspaceCompactMode().set(true);
    }

    // The rows of the settings table whose key starts with the prefix, read
    // with the sqlite3 tool.
    QString sqliteRows(const QString& prefix) {
        QProcess sqlite;
        // A separate process reads the file, so only what has reached the database shows up. arg()
        // replaces %1 and leaves the closing % as the wildcard.
        sqlite.start(
            QStringLiteral("sqlite3"),
            {QString::fromStdString(database->filePath()->string()),
             QStringLiteral("SELECT key || '=' || value FROM app_meta WHERE key LIKE '%1%' ORDER BY key").arg(prefix)});
        // The fatal ASSERT macros work only in functions returning void, so a failed wait is
        // recorded here and the function goes on.
        EXPECT_TRUE(testing::waitUntilEnded(sqlite));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }

    // Goes round the store, so tests can plant text in any form. The key "user.7.workspace.start"
    // becomes the row "ui.user.7.workspace.start".
    void storeRaw(const std::string& key, const std::string& value) {
        writeAppMetaValue(*database, "ui." + key, value);
    }

    // The state is not renewed between calls, so a second load in one test also shows whether
    // values of the first user are replaced. Without hooks there are no signed settings.
    void load(UserWorkspacePreferenceHooks hooks = {}) {
        testing::runTask(loadUserWorkspacePreferences(store.get(), &state, &clock, std::move(hooks)));
    }

    testing::FakeClock clock{Instant::fromMillisSinceEpoch(1767225600000)};
    WorkspaceState state;
};

TEST_F(UserWorkspacePreferencesTest, ServerUserABindsUser97AndASaveWritesItsRows) {
    EXPECT_EQ(integerUserIdFromServerId("a"), 97);
    EXPECT_EQ(integerUserIdFromServerId(""), 1);
    // With no user bound, a single save is silently dropped and leaves no row in the listing
    // below, whereas a batch save throws.
    saveUserViewPreference(*store, "clients.search", "до привязки");
    EXPECT_THROW(store->saveUserViewPreferences({{"x", "y"}}), StateError);
    bindPreferenceUser(*store, std::to_string(integerUserIdFromServerId("a")));
    EXPECT_TRUE(store->saveUserViewPreferences({{"navigation.expanded", "false"}, {"workspace.start", "clients"}}));
    saveUserViewPreference(*store, "clients.search", "Иванов");
    EXPECT_EQ(
        sqliteRows("ui.user."),
        "ui.user.97.clients.search=Иванов\nui.user.97.navigation.expanded=false\nui.user.97.workspace.start=clients");
    EXPECT_EQ(store->readUserViewPreference("workspace.start"), "clients");
    // Unbinding hides the values: the key that has just been read gives nothing.
    bindPreferenceUser(*store, std::nullopt);
    EXPECT_FALSE(store->readUserViewPreference("workspace.start").has_value());
}

TEST_F(UserWorkspacePreferencesTest, SignInAppliesTheStoredPreferences) {
    // The stored texts become state: the section name is matched, the point id loses its spaces,
    // and the padded user id " 7 " still finds the rows of user 7. No report date is stored, so
    // the clock's date is used.
    storeRaw("user.7.workspace.start", "superAdminCenter");
    storeRaw("user.7.workspace.compact", "false");
    storeRaw("user.7.workspace.point.external_id", "  p-1 ");
    bindPreferenceUser(*store, " 7 ");
    load();
    EXPECT_EQ(state.currentSection, AppSection::superAdminCenter);
    EXPECT_FALSE(workspaceCompactMode().value());
    EXPECT_EQ(state.rememberedPointText, "p-1");
    EXPECT_EQ(state.reportsDateFrom, QDate(2026, 1, 1));

    // Spelling is strict. "super_admin_center" is no known section and leads to home, and "False"
    // with a capital does not turn compact mode off, so it returns to true after user 7. With
    // remember_point off, the stored point id is ignored.
    storeRaw("user.8.workspace.start", "super_admin_center");
    storeRaw("user.8.workspace.compact", "False");
    storeRaw("user.8.workspace.remember_point", "false");
    storeRaw("user.8.workspace.point.external_id", "p-1");
    bindPreferenceUser(*store, "8");
    load();
    EXPECT_EQ(state.currentSection, AppSection::home);
    EXPECT_TRUE(workspaceCompactMode().value());
    EXPECT_EQ(state.rememberedPointText, "");
}

TEST_F(UserWorkspacePreferencesTest, AStoredAndroidLayoutIsIgnoredAndKept) {
    UiLayoutProfileParts android;
    // A valid profile for the wrong target, placed under the Windows key. It must not be applied,
    // but its text must also remain in the database unchanged.
    android.target = NurvLayoutTarget::androidPhone;
    const std::string text = uiLayoutProfileText(UiLayoutProfile(android));
    storeRaw("user.5.ui.layout.windows.v1", text);
    bindPreferenceUser(*store, "5");
    load();
    EXPECT_FALSE(state.personalLayout.has_value());
    EXPECT_EQ(state.activeLayout, defaultUiLayoutProfile(NurvLayoutTarget::windows));
    EXPECT_EQ(readAppMetaValue(*database, "ui.user.5.ui.layout.windows.v1"), text);
    // Text that is not JSON counts as having no personal layout, and the load still completes.
    storeRaw("user.6.ui.layout.windows.v1", "{not json");
    bindPreferenceUser(*store, "6");
    load();
    EXPECT_FALSE(state.personalLayout.has_value());
}

TEST_F(UserWorkspacePreferencesTest, ASecondUserKeepsNoneOfTheFirstUsersDates) {
    bindPreferenceUser(*store, "1");
    store->persistListFilterValue("reports.date.from", "2025-12-01");
    // A stored text that is no date leaves the bound open. A bound with nothing stored, like
    // reports.date.to, gets the clock's date instead.
    store->persistListFilterValue("analytics.date.to", "не дата");
    load();
    EXPECT_EQ(state.reportsDateFrom, QDate(2025, 12, 1));
    EXPECT_FALSE(state.analyticsDateTo.has_value());
    EXPECT_EQ(state.reportsDateTo, QDate(2026, 1, 1));

    // Binding another user drops the kept filter values, and the next load overwrites the dates
    // that user 1 left in the state.
    bindPreferenceUser(*store, "2");
    EXPECT_FALSE(store->readListFilterValue("reports.date.from").has_value());
    load();
    EXPECT_EQ(state.reportsDateFrom, QDate(2026, 1, 1));
    EXPECT_EQ(state.analyticsDateTo, QDate(2026, 1, 1));
}

TEST_F(UserWorkspacePreferencesTest, PersonalLayoutWithoutBaseAdoptsTheDeliveryInOneWrite) {
    UiLayoutProfileParts personal;
    personal.sidebarWidthBasisPoints = 3300;
    const UiLayoutProfile layout(personal);
    // Only the layout is stored, without the revision and fingerprint of the shared layout it was
    // based on. The load has to fill in both.
    storeRaw("user.3.ui.layout.windows.v1", uiLayoutProfileText(layout));
    FakeSignedSettings settings;
    UiLayoutProfileParts published;
    published.hiddenSections = {"shop"};
    settings.common = SignedCommonSettingsDelivery{12, UiLayoutBundle{{UiLayoutProfile(published)}}};
    WindowsWorkflowSettings workflow;
    workflow.passportScanRequired = true;
    settings.workflow = SignedWorkflowSettingsDelivery{4, workflow};
    bindPreferenceUser(*store, "3");
    UserWorkspacePreferenceHooks hooks;
    // The hooks hold a bare pointer, so settings must outlive each load that uses them.
    hooks.signedSettings = &settings;
    load(hooks);
    const std::string fingerprint = layoutDocumentFingerprint(UiLayoutProfile(published));
    // The base is taken from the delivery: revision 12 and the fingerprint of the published
    // layout, not of the personal one. The personal layout stays active, while the published one
    // is kept beside it.
    EXPECT_EQ(state.personalBaseRevision, 12);
    EXPECT_EQ(state.personalBaseFingerprint, fingerprint);
    EXPECT_EQ(readAppMetaValue(*database, "ui.user.3.ui.layout.windows.base_revision.v1"), "12");
    EXPECT_EQ(readAppMetaValue(*database, "ui.user.3.ui.layout.windows.base_global_fingerprint.v1"), fingerprint);
    EXPECT_EQ(state.activeLayout, layout);
    EXPECT_EQ(state.publishedCommonLayout.hiddenSections(), (std::set<std::string>{"shop"}));
    EXPECT_EQ(state.commonRevision, 12);
    EXPECT_TRUE(state.workflowSettings.passportScanRequired);
    EXPECT_EQ(state.workflowRevision, 4);
    EXPECT_FALSE(settings.forced);

    // A published layout that supersedes the personal one clears all three keys.
    hooks.publishedLayoutSupersedesPersonal = [](const WorkspaceState&, const SignedCommonSettingsDelivery&,
                                                 const std::string&) { return true; };
    // load() takes the hooks by value, so the same object could be extended and passed again after
    // the first call.
    load(hooks);
    EXPECT_FALSE(state.personalLayout.has_value());
    EXPECT_EQ(state.activeLayout.hiddenSections(), (std::set<std::string>{"shop"}));
    EXPECT_EQ(readAppMetaValue(*database, "ui.user.3.ui.layout.windows.v1"), "");
    EXPECT_EQ(readAppMetaValue(*database, "ui.user.3.ui.layout.windows.base_revision.v1"), "");
}

// One row of inputs with the expected outcome. The shared layout is shown only if it was
// delivered, no personal layout exists and the editor is closed.
struct SignedCommonCase {
    const char* name;
    bool delivered;
    bool personal;
    bool editing;
    bool sharedShown;  // the shared layout goes on screen and the custom section closes
};

TEST(ApplySignedCommonSettingsTest, TheSharedLayoutClosesTheOpenCustomSection) {
    UiLayoutProfileParts published;
    published.hiddenSections = {"shop"};
    const SignedCommonSettingsDelivery delivery{7, UiLayoutBundle{{UiLayoutProfile(published)}}};
    UiLayoutProfileParts own;
    own.sidebarWidthBasisPoints = 3300;
    const std::vector<SignedCommonCase> cases = {
        {"shared layout in force", true, false, false, true},
        {"personal layout kept", true, true, false, false},
        {"layout editor open", true, false, true, false},
        {"no delivery", false, false, false, false},
    };
    for (const SignedCommonCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceState state;
        if (c.personal) state.personalLayout = UiLayoutProfile(own);
        state.layoutEditing = c.editing;
        // Each case starts from a layout that differs from the delivery in its hidden sections, so
        // a switch to the shared one is visible.
        state.activeLayout = UiLayoutProfile(own);
        state.openCustomSection = "custom-1";
        int checks = 0;
        applySignedCommonSettings(state, c.delivered ? std::optional(delivery) : std::nullopt, [&] {
            // The section check sees the custom section already closed.
            EXPECT_FALSE(state.openCustomSection.has_value());
            ++checks;
        });
        EXPECT_EQ(checks, c.sharedShown ? 1 : 0);
        EXPECT_EQ(state.openCustomSection.has_value(), !c.sharedShown);
        EXPECT_EQ(state.activeLayout.hiddenSections(),
                  c.sharedShown ? std::set<std::string>{"shop"} : UiLayoutProfile(own).hiddenSections());
        // The revision is noted whenever a delivery arrives, even if a personal layout or the open
        // editor keeps it off the screen.
        EXPECT_EQ(state.commonRevision, c.delivered ? std::optional<std::int64_t>(7) : std::nullopt);
    }
}

TEST_F(UserWorkspacePreferencesTest, ThemeChoiceAndSignOut) {
    ValueNotifier<AppThemeChoice> theme(AppThemeChoice::system);
    bindPreferenceUser(*store, "4");
    applyUserThemePreference(*store, theme, std::nullopt);
    EXPECT_EQ(theme.value(), AppThemeChoice::system);  // nothing stored, no fallback
    // The fallback "true" means dark. It is used because user 4 has no stored theme, and the
    // result is saved under a key without a user id.
    applyUserThemePreference(*store, theme, std::string("true"));
    EXPECT_EQ(theme.value(), AppThemeChoice::dark);
    EXPECT_EQ(readAppMetaValue(*database, "ui.app.theme"), "dark");
    // A stored value wins over the fallback, and its case matters: "Dark" is not read as dark, so
    // the theme becomes light although the fallback says "dark".
    storeRaw("user.9.workspace.theme", "Dark");
    bindPreferenceUser(*store, "9");
    applyUserThemePreference(*store, theme, std::string("dark"));
    EXPECT_EQ(theme.value(), AppThemeChoice::light);

    // Each field gets a value unlike its signed-out one, so the checks below can tell a reset from
    // a field that was never touched.
    state.currentSection = AppSection::cash;
    state.rememberedPointText = "p-1";
    state.personalLayout = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    state.workflowRevision = 3;
    state.catalogRevisions["menu"] = 2;
    state.selectedBookingId = 12;
    // Read before the reset, since sign-out must raise the generation by exactly one.
    const std::int64_t generation = state.dataGeneration;
    workspaceCompactMode().set(false);
    resetWorkspaceOnSignOut(state);
    // The checks that follow cover both resets together. Afterwards compact mode is on again and
    // the store has no bound user.
    resetLayoutStateAfterSignOut(state, *store);
    EXPECT_EQ(state.currentSection, AppSection::home);
    EXPECT_TRUE(state.rememberedPointText.empty());
    EXPECT_FALSE(state.selectedBookingId.has_value());
    EXPECT_EQ(state.dataGeneration, generation + 1);
    EXPECT_FALSE(state.personalLayout.has_value());
    EXPECT_EQ(state.workflowRevision, 0);
    EXPECT_TRUE(state.catalogRevisions.empty());
    EXPECT_TRUE(workspaceCompactMode().value());
    EXPECT_FALSE(store->boundUser().has_value());
}

}  // namespace
}  // namespace nurv
