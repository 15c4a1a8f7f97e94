/*
 * Checks how a published common layout and a user's personal layout give way to each other. The
 * first part tests the decision function with plain values; the fixture part drives
 * WorkspaceLayoutActions, which edits a shared WorkspaceState, writes to the preference store and
 * asks or informs the user through hooks. Saving records the fingerprint and revision of the
 * published document, and those two values are what later decides whether a new publication
 * replaces the personal layout. The last test covers merging an edited layout with published
 * navigation.
 */
#include "navigation/workspace/layout_publication.h"

#include "navigation/layout/ui_layout_json.h"
#include "navigation/workspace/user_workspace_preferences.h"
#include "preference_store_fixture.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Starts from the default Windows layout and changes just the order, so layouts built here differ
// from each other in that one respect.
UiLayoutProfile layoutPublicationLayoutWithOrder(std::vector<std::string> order) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.sectionOrder = std::move(order);
    return UiLayoutProfile(parts);
}

TEST(LayoutPublication, ANewPublishedLayoutSupersedesAnOtherPersonalOne) {
    // The personal layout is based on fingerprint F at revision 5. It gives way when the delivery
    // is both newer and different: 6 with G replaces it, while 6 with F, 5 with G and 4 with G do
    // not.
    const struct {
        std::int64_t revision;
        const char* fingerprint;
        bool supersedes;
    } cases[] = {
        {5, "F", false},  // the revision the personal layout was made on
        {6, "F", false},  // newer, the same document: re-based, kept
        {6, "G", true},  {4, "G", false}, {5, "G", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(publishedLayoutSupersedesPersonal(c.fingerprint, c.revision, true, std::string("F"), 5), c.supersedes)
            << c.revision << c.fingerprint;
    }
    // Without stored base data a delivery of revision 0 changes nothing.
    EXPECT_FALSE(publishedLayoutSupersedesPersonal("F", 0, true, std::nullopt, std::nullopt));
    // With the third argument false the answer is no, even for revision 3 without base data; the
    // same call with true says yes.
    EXPECT_FALSE(publishedLayoutSupersedesPersonal("F", 3, false, std::nullopt, std::nullopt));
    EXPECT_TRUE(publishedLayoutSupersedesPersonal("F", 3, true, std::nullopt, std::nullopt));
}

class LayoutActionsTest : public testing::PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        // The store is bound to a user because saving a personal layout throws without one.
        store->bindPreferenceUser(std::string("5"));
        hooks.isMounted = [] { return true; };
        hooks.isSuperAdmin = [] { return true; };
        hooks.setStatusNotice = [this](const std::string& s) { statuses.push_back(s); };
        hooks.showTransientNotice = [this](const std::string& s) { notices.push_back(s); };
        hooks.confirmLayoutChange = [this](const std::string& title, const std::string&, const std::string&) {
            // Records the title of each question, so confirms.size() tells how many dialogs were
            // asked.
            confirms.push_back(title);
            return confirmAnswer;
        };
        // The three layouts differ on purpose: published, published with the menu applied, and the
        // one being edited. A mix-up between them then changes a compared value.
        state.commonRevision = 7;
        state.publishedCommonLayout = layoutPublicationLayoutWithOrder({"clients", "home"});
        state.commonLayoutWithMenu = layoutPublicationLayoutWithOrder({"clients", "home", "cash"});
        state.activeLayout = layoutPublicationLayoutWithOrder({"cash", "clients"});
        state.layoutEditing = true;
        // The entry snapshot differs from activeLayout, so the editor counts as changed from the
        // start.
        state.layoutAtEditorEntry = state.commonLayoutWithMenu;
    }

    // Loads the key from the store before reading it, so the checks see what was saved and not
    // just what the state holds.
    std::optional<std::string> stored(const char* key) {
        store->loadUserViewPreferences({key});
        return store->readUserViewPreference(key);
    }

    WorkspaceState state;
    LayoutActionHooks hooks;
    std::vector<std::string> statuses, notices, confirms;
    bool confirmAnswer = true;
};

TEST_F(LayoutActionsTest, SaveForMeStoresTheFingerprintOfThePublishedDocument) {
    WorkspaceLayoutActions actions(*store, state, hooks);
    actions.saveLayoutForMe();
    const std::string published = layoutDocumentFingerprint(state.publishedCommonLayout);
    // Guards the next check: were both fingerprints equal, it could not tell which layout the base
    // was taken from.
    ASSERT_NE(published, layoutDocumentFingerprint(state.commonLayoutWithMenu));
    // The base must come from the published document without the menu. With the menu's
    // fingerprint, a later delivery of the same document would look different and replace the
    // personal layout.
    EXPECT_EQ(stored(kPersonalLayoutBaseFingerprintKey), published);
    EXPECT_EQ(stored(kPersonalLayoutBaseRevisionKey), "7");
    EXPECT_EQ(stored(kPersonalLayoutKey), uiLayoutProfileText(state.activeLayout));
    EXPECT_EQ(state.personalLayout, state.activeLayout);
    EXPECT_FALSE(state.layoutEditing);
    EXPECT_FALSE(state.layoutAtEditorEntry);
    EXPECT_EQ(statuses, (std::vector<std::string>{kLayoutSavedForMeStatus}));
    EXPECT_EQ(notices, (std::vector<std::string>{kLayoutSavedForMeNotice}));
    EXPECT_FALSE(actions.layoutBusy());
    // A later delivery of the same document keeps the layout.
    EXPECT_FALSE(publishedLayoutSupersedesPersonal(published, 8, true, state.personalBaseFingerprint,
                                                   state.personalBaseRevision));
}

TEST_F(LayoutActionsTest, FailedSaveClearsBusyAndPropagates) {
    // Unbinding the user makes the save throw.
    store->bindPreferenceUser(std::nullopt);
    WorkspaceLayoutActions actions(*store, state, hooks);
    EXPECT_ANY_THROW(actions.saveLayoutForMe());
    // The busy flag has to be released on the exception path too. The editor stays open and no
    // personal layout is set, so the state does not claim a save that failed.
    EXPECT_FALSE(actions.layoutBusy());
    EXPECT_TRUE(state.layoutEditing);
    EXPECT_FALSE(state.personalLayout);
}

TEST_F(LayoutActionsTest, CancelAsksOnlyWhenChanged) {
    WorkspaceLayoutActions actions(*store, state, hooks);
    // Declining the question returns false and keeps the user in the editor with the changes.
    confirmAnswer = false;
    EXPECT_FALSE(actions.cancelLayoutChanges());
    EXPECT_TRUE(state.layoutEditing);
    confirmAnswer = true;
    // The restored layout is not built with this custom section, so cancelling closes it and goes
    // to home.
    state.openCustomSection = "custom_gone";
    EXPECT_TRUE(actions.cancelLayoutChanges());
    EXPECT_EQ(state.activeLayout, state.commonLayoutWithMenu);
    EXPECT_FALSE(state.layoutEditing);
    EXPECT_FALSE(state.openCustomSection);
    EXPECT_EQ(state.currentSection, AppSection::home);
    EXPECT_EQ(confirms.size(), 2u);
    // Unchanged: no dialog.
    state.layoutEditing = true;
    // With the snapshot equal to the active layout, cancelling succeeds without a question;
    // confirms stays at 2.
    state.layoutAtEditorEntry = state.activeLayout;
    EXPECT_TRUE(actions.cancelLayoutChanges());
    EXPECT_EQ(confirms.size(), 2u);
}

TEST_F(LayoutActionsTest, ResetForMeShowsTheCommonLayout) {
    state.personalLayout = state.activeLayout;
    // Puts a personal layout in the store first, so the later check proves that the reset cleared
    // the stored copy as well as the state.
    savePersonalLayoutKeys(*store, state.personalLayout, 7, std::string("f"));
    state.openCustomSection = "custom_x";
    state.currentSection = AppSection::cash;
    WorkspaceLayoutActions actions(*store, state, hooks);
    EXPECT_TRUE(actions.resetLayoutForMe());
    EXPECT_FALSE(state.personalLayout);
    EXPECT_EQ(state.activeLayout, state.commonLayoutWithMenu);
    EXPECT_EQ(state.currentSection, AppSection::home);
    // A reset leaves an empty string under the key, not a missing value.
    EXPECT_EQ(stored(kPersonalLayoutKey), "");
    EXPECT_EQ(statuses.back(), kPersonalLayoutResetStatus);
}

TEST_F(LayoutActionsTest, ResetForMeChangesNothingWhenTheViewWentDuringTheQuestion) {
    state.personalLayout = state.activeLayout;
    savePersonalLayoutKeys(*store, state.personalLayout, 7, std::string("f"));
    state.currentSection = AppSection::cash;
    bool mounted = true;
    hooks.isMounted = [&mounted] { return mounted; };
    // The dialog answers yes, but the view is gone by the time it returns. The action must ask
    // isMounted again after the question, before it touches the state or the store.
    hooks.confirmLayoutChange = [&mounted](const std::string&, const std::string&, const std::string&) {
        mounted = false;
        return true;
    };
    WorkspaceLayoutActions actions(*store, state, hooks);
    EXPECT_FALSE(actions.resetLayoutForMe());
    EXPECT_TRUE(state.personalLayout);
    EXPECT_EQ(state.currentSection, AppSection::cash);
    EXPECT_NE(stored(kPersonalLayoutKey), "");
    EXPECT_TRUE(statuses.empty());
}

TEST_F(LayoutActionsTest, MenuEditorResultClosesAHiddenCustomSection) {
    UiLayoutProfileParts parts = state.activeLayout.parts();
    parts.customSections = {{"custom_memo", "Памятка", "Памятки", {{"x", NurvCustomBlockType::text, "", "т"}}}};
    // The section still exists in the result but is hidden, and that is enough to close it when it
    // is open.
    parts.hiddenSections = {"custom_memo"};
    state.openCustomSection = "custom_memo";
    WorkspaceLayoutActions actions(*store, state, hooks);
    // An empty result changes nothing, so the open section stays open.
    actions.applyMenuEditorResult(std::nullopt);
    EXPECT_TRUE(state.openCustomSection);
    actions.applyMenuEditorResult(UiLayoutProfile(parts));
    EXPECT_EQ(state.activeLayout, UiLayoutProfile(parts));
    EXPECT_FALSE(state.openCustomSection);
}

TEST(LayoutPublication, KeepPublishedNavigation) {
    UiLayoutProfileParts published = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    // Order, folders and titles are taken from the published side; the edited order of cash before
    // home is discarded.
    published.sectionOrder = {"home", "folder_1", "cash"};
    published.sectionFolders = {{"folder_1", "Склад", {"parts", "shop"}}};
    published.sectionTitles = {{"cash", "Деньги"}};
    UiLayoutProfileParts edited = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    edited.sectionOrder = {"cash", "home"};
    // Sidebar width and panel overrides are not navigation, so they survive from the edited side.
    edited.sidebarWidthBasisPoints = 3000;
    edited.panelOverrides = {{"content", "cash", NurvLayoutBreakpoint::wide, 0, true, 5000, 10000}};
    const UiLayoutProfile kept = keepPublishedNavigation(UiLayoutProfile(edited), UiLayoutProfile(published));
    EXPECT_EQ(kept.sectionFolders(), UiLayoutProfile(published).sectionFolders());
    // Compares the first three entries only, which leaves open what follows them in the order.
    EXPECT_EQ(std::vector<std::string>(kept.sectionOrder().begin(), kept.sectionOrder().begin() + 3),
              (std::vector<std::string>{"home", "folder_1", "cash"}));
    EXPECT_EQ(kept.sectionTitle("cash"), "Деньги");
    EXPECT_EQ(kept.sidebarWidthBasisPoints(), 3000);
    EXPECT_EQ(kept.panelOverrides().size(), 1u);
}

}  // namespace
}  // namespace nurv
