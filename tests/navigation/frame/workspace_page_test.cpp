/*
 * Tests the plain functions that choose what the workspace window shows: the page, the layout
 * editor surface, the section and the widget keys. They take values and predicates and return
 * enums, lists or strings, so no widget is built here. The cases don't depend on each other, and
 * loginWithRole supplies the login records for the first two.
 */
#include "navigation/frame/workspace_page.h"

#include "session/records/login_record.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

LoginRecord loginWithRole(const std::string& role) {
    LoginRecord login;
    login.id = 7;
    login.role = role;
    return login;
}

TEST(WorkspacePage, ChoosesPageByLoginAndRole) {
    const struct {
        std::optional<std::string> role;
        WorkspacePage page;
    } cases[] = {
        {std::nullopt, WorkspacePage::login},          {"partner", WorkspacePage::partnerCabinet},
        {"  Partner ", WorkspacePage::partnerCabinet}, {"admin", WorkspacePage::workspace},
        {"partner_manager", WorkspacePage::workspace}, {"", WorkspacePage::workspace},
    };
    for (const auto& c : cases) {
        // The record is built even for the case without a role, where a null pointer is passed
        // instead. That keeps "no login" (login page) apart from "login with an empty role"
        // (workspace).
        const LoginRecord login = loginWithRole(c.role.value_or(""));
        EXPECT_EQ(chooseWorkspacePage(c.role ? &login : nullptr), c.page) << c.role.value_or("<none>");
    }
}

TEST(WorkspacePage, LayoutEditorSurface) {
    const LoginRecord superAdmin = loginWithRole("super_admin");
    const LoginRecord admin = loginWithRole("admin");
    // Settings shows the entry while the editor is closed; once it is open, the section no longer
    // matters. The role is checked before either, so admin gets hidden even with the editor open.
    EXPECT_EQ(windowsLayoutEditorSurface(&superAdmin, false, AppSection::settings), WindowsLayoutEditorSurface::entry);
    EXPECT_EQ(windowsLayoutEditorSurface(&superAdmin, false, AppSection::cash), WindowsLayoutEditorSurface::hidden);
    EXPECT_EQ(windowsLayoutEditorSurface(&superAdmin, true, AppSection::cash), WindowsLayoutEditorSurface::editor);
    EXPECT_EQ(windowsLayoutEditorSurface(&superAdmin, true, AppSection::settings), WindowsLayoutEditorSurface::editor);
    EXPECT_EQ(windowsLayoutEditorSurface(&admin, true, AppSection::settings), WindowsLayoutEditorSurface::hidden);
    EXPECT_EQ(windowsLayoutEditorSurface(nullptr, true, AppSection::settings), WindowsLayoutEditorSurface::hidden);
}

TEST(WorkspacePage, SelectedSectionFallsBackToHome) {
    const auto noPartners = [](AppSection s) { return s != AppSection::partners; };
    EXPECT_EQ(selectedWorkspaceSection(AppSection::partners, noPartners), AppSection::home);
    EXPECT_EQ(selectedWorkspaceSection(AppSection::cash, noPartners), AppSection::cash);
    // With {} as the access check even cash, allowed one line above, gives home.
    EXPECT_EQ(selectedWorkspaceSection(AppSection::cash, {}), AppSection::home);
}

TEST(WorkspacePage, SectionsUserMaySeeKeepEnumOrder) {
    // The predicate names partners first, yet the result follows the enum: home, cash, partners.
    const auto sections = sectionsUserMaySee(
        [](AppSection s) { return s == AppSection::partners || s == AppSection::home || s == AppSection::cash; });
    EXPECT_EQ(sections, (std::vector<AppSection>{AppSection::home, AppSection::cash, AppSection::partners}));
}

TEST(WorkspacePage, Keys) {
    EXPECT_EQ(partnerWorkspaceKey(std::string("u-1"), 3), "partner:u-1:3");
    EXPECT_EQ(partnerWorkspaceKey(std::nullopt, 0), "partner:null:0");
    EXPECT_EQ(partnerManagerWorkspaceKey(std::string("u"), 2), "partner-manager:u:2");
    EXPECT_EQ(rentalDocumentsPanelKey(std::nullopt, 2), "rental-documents:null:2");
    // The login id 7 is used just when there is no user id text: "abc" gives workbench:abc:1,
    // nullopt gives workbench:7:1.
    EXPECT_EQ(workbenchKey(std::string("abc"), 7, 1), "workbench:abc:1");
    EXPECT_EQ(workbenchKey(std::nullopt, 7, 1), "workbench:7:1");
}

}  // namespace
}  // namespace nurv
