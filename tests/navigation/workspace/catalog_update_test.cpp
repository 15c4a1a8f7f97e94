/*
 * Feeds catalogue documents of several kinds to applyCatalogUpdate and checks where each one
 * lands: in the WorkspaceState, in holders reached through free functions such as
 * catalogGlobals(), or in a call to a shell hook. The fixture stubs the hooks with lambdas that
 * count calls and report a switchable mounted flag. Part of the result lives outside the state
 * object, so the holdings are cleared after every test. Recorded revisions matter after the update
 * too, because catalogKindsToFetch compares them with the offered ones.
 */
#include "navigation/workspace/catalog_update.h"
#include "catalog_entries.h"
#include "core/words/payment_method_catalog.h"

#include "ui/status_labels.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::catalogEntry;

class CatalogUpdateTest : public ::testing::Test {
protected:
    CatalogUpdateTest() {
        // The lambdas capture this and read the fields when called, so a test can flip mounted
        // without installing the hooks again.
        hooks.isMounted = [this] { return mounted; };
        // The stub has to run the change it receives; counting alone would drop whatever edit the
        // update passes in.
        hooks.rebuild = [this](const std::function<void()>& change) {
            ++rebuilds;
            change();
        };
        hooks.knownPoints = [] {
            // One point has an upper-case id with dashes, the other an empty id, so the rename
            // check meets both forms on every point_profile update.
            return std::vector<std::pair<std::string, std::string>>{{"AB-12-CD", "Парк"}, {"", "Без id"}};
        };
        hooks.refreshAfterPointRename = [this] { ++renames; };
    }
    void TearDown() override { clearCatalogHoldings(state); }

    WorkspaceState state;
    WorkspaceShellHooks hooks;
    bool mounted = true;
    int rebuilds = 0;
    int renames = 0;
};

TEST_F(CatalogUpdateTest, MenuReplacesTheCommonLayoutAndRecordsItsRevision) {
    // The last argument of catalogEntry is the parent id: r and w sit inside svc, which gives the
    // single section folder expected below.
    const CatalogDocument menu{
        "org",
        "menu",
        7,
        {catalogEntry("svc", "Сервис", {}), catalogEntry("r", "Ремонт", {{"screen", "repair"}}, true, "svc"),
         catalogEntry("w", "Мастерская", {{"screen", "workshop"}}, true, "svc")}};
    // A menu that arrives while unmounted is dropped whole. Neither the catalogue nor its revision
    // is kept, so revision 7 can still be applied after mounting.
    mounted = false;
    applyCatalogUpdate(state, hooks, menu);
    EXPECT_FALSE(state.menuCatalog.has_value());
    EXPECT_TRUE(state.catalogRevisions.empty());
    mounted = true;
    applyCatalogUpdate(state, hooks, menu);
    EXPECT_EQ(state.catalogRevisions.at("menu"), 7);
    EXPECT_EQ(state.activeLayout.sectionFolders().size(), 1u);
    EXPECT_EQ(state.commonLayoutWithMenu, state.activeLayout);
    EXPECT_EQ(catalogGlobals().permissionSectionRows->size(), 29u);
    EXPECT_EQ(rebuilds, 1);
    // With a personal layout the active layout stays.
    state.personalLayout = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    // The default layout has no folders, so the menu's folder would show up here if the update
    // touched the active layout.
    state.activeLayout = *state.personalLayout;
    applyCatalogUpdate(state, hooks, menu);
    EXPECT_TRUE(state.activeLayout.sectionFolders().empty());
}

TEST_F(CatalogUpdateTest, AnUnusableMenuLeavesThePublishedLayout) {
    UiLayoutProfileParts parts;
    // The hidden section marks the published layout, so the fallback can be told from a default
    // layout.
    parts.hiddenSections = {"shop"};
    state.publishedCommonLayout = UiLayoutProfile(parts);
    // Two long group ids that share their first 57 characters give the same
    // folder id: the menu cannot be applied.
    const std::string stem = "a" + std::string(56, 'b');
    // Both group ids are 57 + 3 = 60 characters long and differ just in the last three, xxx
    // against yyy. Each group has two sections of its own, so both need a folder and the folder
    // ids collide.
    const CatalogDocument broken{
        "org",
        "menu",
        2,
        {catalogEntry(stem + std::string(3, 'x'), "Первая", {}),
         catalogEntry("r", "Ремонт", {{"screen", "repair"}}, true, stem + std::string(3, 'x')),
         catalogEntry("w", "Цех", {{"screen", "workshop"}}, true, stem + std::string(3, 'x')),
         catalogEntry(stem + std::string(3, 'y'), "Вторая", {}),
         catalogEntry("p", "Запчасти", {{"screen", "parts"}}, true, stem + std::string(3, 'y')),
         catalogEntry("s", "Магазин", {{"screen", "shop"}}, true, stem + std::string(3, 'y'))}};
    applyCatalogUpdate(state, hooks, broken);
    // The catalogue is kept with its revision even though no layout can be built from it; the
    // merged layout falls back to the published one.
    EXPECT_EQ(state.menuCatalog->revision, 2);
    EXPECT_EQ(state.commonLayoutWithMenu, state.publishedCommonLayout);
    EXPECT_EQ(state.activeLayout.hiddenSections(), (std::set<std::string>{"shop"}));
}

TEST_F(CatalogUpdateTest, StatusPaymentCategoriesAndPoints) {
    applyCatalogUpdate(
        state, hooks,
        {"org", "status", 3, {catalogEntry("a", "Просрочен", {{"entity", "rental"}, {"stage", "overdue"}})}});
    EXPECT_EQ(statusLabel("rental", "overdue", "x"), "Просрочен");
    applyCatalogUpdate(state, hooks, {"org", "payment_method", 1, {catalogEntry("c", "Нал", {{"method", "cash"}})}});
    EXPECT_TRUE(currentPaymentMethodCatalog().active);
    // The false disables the entry. Without an enabled title no revision is recorded, so the next
    // call can apply the same revision 5.
    applyCatalogUpdate(state, hooks, {"org", "expense_category", 5, {catalogEntry("a", "Аренда", {}, false)}});
    EXPECT_EQ(state.catalogRevisions.count("expense_category"), 0u);
    applyCatalogUpdate(state, hooks, {"org", "expense_category", 5, {catalogEntry("a", "Аренда", {})}});
    EXPECT_EQ(state.expenseCategories, (std::vector<std::string>{"Аренда"}));
    EXPECT_TRUE(state.expenseCategoriesFromCatalog);
    applyCatalogUpdate(state, hooks, {"org", "service_category", 2, {catalogEntry("a", "Колёса", {})}});
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"Колёса"}));
    // The known id AB-12-CD corresponds to pt_ab12cd: lower case, no dashes, pt_ in front. An
    // entry id that still has its dashes finds no point.
    applyCatalogUpdate(state, hooks, {"org", "point_profile", 4, {catalogEntry("pt_ab-12-cd", "Парк 2", {})}});
    EXPECT_EQ(renames, 0);  // the id keeps its dashes: no match
    applyCatalogUpdate(state, hooks, {"org", "point_profile", 4, {catalogEntry("pt_ab12cd", "Парк", {})}});
    EXPECT_EQ(renames, 0);  // same name
    applyCatalogUpdate(state, hooks, {"org", "point_profile", 4, {catalogEntry("pt_ab12cd", "Парк 2", {})}});
    EXPECT_EQ(renames, 1);
    // Point profiles leave no revision behind, so the fetch list below names point_profile
    // although revision 4 was just applied. The status kind is held at 3 and drops out, and menu
    // is listed because none is held.
    EXPECT_EQ(state.catalogRevisions.count("point_profile"), 0u);
    EXPECT_EQ(catalogKindsToFetch(state.catalogRevisions, {{"status", 3}, {"point_profile", 4}, {"menu", 1}}),
              (std::vector<std::string>{"menu", "point_profile"}));
    clearCatalogHoldings(state);
    // Once the holdings are cleared, the label falls back to the third argument.
    EXPECT_EQ(statusLabel("rental", "overdue", "x"), "x");
    EXPECT_FALSE(currentPaymentMethodCatalog().active);
}

}  // namespace
// A category catalogue replaces the categories of its own kind only, and
// one without enabled titles changes nothing.
TEST_F(CatalogUpdateTest, ACategoryCatalogueReplacesItsOwnKindsCategories) {
    // The globals are not part of the fixture's state, so this test blanks them itself, before its
    // first check and again at the end.
    catalogGlobals() = CatalogGlobals{};
    applyCatalogUpdate(state, hooks, {"org", "part_category", 3, {catalogEntry("a", "Цепи", {}, false)}});
    EXPECT_FALSE(catalogGlobals().partCategoriesFromCatalog);
    EXPECT_EQ(state.catalogRevisions.count("part_category"), 0u);
    EXPECT_EQ(rebuilds, 0);
    applyCatalogUpdate(state, hooks, {"org", "part_category", 3, {catalogEntry("a", "Цепи", {})}});
    EXPECT_TRUE(catalogGlobals().partCategoriesFromCatalog);
    EXPECT_EQ(catalogGlobals().partCategories, (std::vector<std::string>{"Цепи"}));
    EXPECT_FALSE(catalogGlobals().serviceCategoriesFromCatalog);
    EXPECT_EQ(state.catalogRevisions.at("part_category"), 3);
    EXPECT_EQ(rebuilds, 1);
    // Unlike a menu, a category catalogue is applied even while unmounted; just the rebuild is
    // skipped, so the count stays at 1.
    mounted = false;
    applyCatalogUpdate(state, hooks, {"org", "service_category", 4, {catalogEntry("b", "Тормоза", {})}});
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"Тормоза"}));
    EXPECT_EQ(catalogGlobals().partCategories, (std::vector<std::string>{"Цепи"}));
    EXPECT_EQ(rebuilds, 1);  // not shown: no rebuild
    catalogGlobals() = CatalogGlobals{};
}

}  // namespace nurv
