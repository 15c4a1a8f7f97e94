// "Кнопки в разделах" (which sections are offered, what a choice does) and
// the reactions to saving the account's quick-action set.

#include "navigation/editor/toolbar_customisation.h"

#include "navigation/sections/workspace_sections.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv {
namespace {

// Signed-in user with the super_admin role, which manageSectionButtons requires; the tests below
// change the role to see the action refused.
LoginRecord superAdmin() { return LoginRecord{1, "root", "Админ", "super_admin", std::nullopt, std::nullopt, ""}; }

// Reduces the rows to their sections and keeps the order, which the front and back checks below
// depend on.
std::vector<AppSection> sectionsOf(const std::vector<SectionToolbarRow>& rows) {
    std::vector<AppSection> sections;
    for (const SectionToolbarRow& row : rows) sections.push_back(row.section);
    return sections;
}

TEST(ToolbarPicker, OffersSectionsWithToolbarsTheUserMaySee) {
    // The table has 24 rows and the super-administrator is offered 18. The difference of six
    // equals the number of sections listed below as never offered.
    EXPECT_EQ(sectionToolbarTable().size(), 24u);
    const LoginRecord admin = superAdmin();
    const std::vector<AppSection> offered = sectionsOf(toolbarPickerRows(&admin, BackendKind::next));
    for (const AppSection never : {AppSection::home, AppSection::superAdminCenter, AppSection::settings,
                                   AppSection::help, AppSection::export_, AppSection::partners}) {
        EXPECT_EQ(std::count(offered.begin(), offered.end(), never), 0) << appSectionKey(never);
    }
    EXPECT_EQ(offered.size(), 18u);
    // The first and last sections pin the ends of the offered order, which a count alone would not
    // notice.
    EXPECT_EQ(offered.front(), AppSection::clients);
    EXPECT_EQ(offered.back(), AppSection::analytics);
    // Nobody signed in, or a partner who sees no workspace section: nothing.
    EXPECT_TRUE(toolbarPickerRows(nullptr, BackendKind::next).empty());
    const LoginRecord partner{2, "p", "Партнёр", "partner", std::nullopt, std::string("p1"), ""};
    EXPECT_TRUE(toolbarPickerRows(&partner, BackendKind::legacy).empty());
}

// Stands in for the application shell: the fields are the state that manageSectionButtons asks
// about, and calls records what it does, in order. Tests change the fields before or during the
// pick to imitate a shell that moves on while the dialog is open.
struct ShellFixture {
    LoginRecord login = superAdmin();
    bool busy = false;
    bool mounted = true;
    std::int64_t generation = 3;
    std::optional<AppSection> choice;
    std::function<void()> whilePicking;
    std::vector<std::string> calls;

    // The callbacks capture this and read the fields at the moment of the call, so later changes
    // are seen. The fixture must therefore outlive the returned shell and stay in place.
    ButtonsInSectionsShell shell() {
        ButtonsInSectionsShell s;
        s.login = [this] { return &login; };
        s.backend = BackendKind::legacy;
        s.layoutBusy = [this] { return busy; };
        s.loginGeneration = [this] { return generation; };
        s.mounted = [this] { return mounted; };
        s.enterLayoutEditingMode = [this] { calls.push_back("editor"); };
        s.closeCustomSection = [this] { calls.push_back("close custom"); };
        s.selectSection = [this](AppSection section) { calls.push_back("select " + appSectionKey(section)); };
        s.pick = [this](const std::vector<SectionToolbarRow>& rows) {
            calls.push_back("pick " + std::to_string(rows.size()));
            // Runs after the pick is recorded and before the choice is returned, which is when a
            // sign-out or role change would happen behind an open dialog.
            if (whilePicking) whilePicking();
            return choice;
        };
        return s;
    }
};

TEST(ButtonsInSections, ChoiceOpensTheSectionInTheEditor) {
    ShellFixture f;
    f.choice = AppSection::shop;
    manageSectionButtons(f.shell());
    // The order matters as well as the calls: editing mode comes on first, then an open custom
    // section is closed, and the chosen section is selected last.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"pick 18", "editor", "close custom", "select shop"}));
}

TEST(ButtonsInSections, NothingHappensWhenTheChoiceNoLongerHolds) {
    // The cases fall into two groups. With a layout save running or without the role, the picker
    // is not even opened, so the list is empty. In the others "pick 18" is recorded and the
    // conditions have to be checked again afterwards, because they changed while picking or the
    // choice itself does not qualify.
    const struct {
        const char* name;
        std::function<void(ShellFixture&)> change;
        std::vector<std::string> calls;
    } cases[] = {
        {"cancelled", [](ShellFixture& f) { f.choice.reset(); }, {"pick 18"}},
        {"signed out meanwhile", [](ShellFixture& f) { f.whilePicking = [&f] { ++f.generation; }; }, {"pick 18"}},
        {"no longer a super-administrator",
         [](ShellFixture& f) { f.whilePicking = [&f] { f.login.role = "admin"; }; },
         {"pick 18"}},
        {"shell gone", [](ShellFixture& f) { f.whilePicking = [&f] { f.mounted = false; }; }, {"pick 18"}},
        {"section not open to the user", [](ShellFixture& f) { f.choice = AppSection::partners; }, {"pick 18"}},
        {"layout save running", [](ShellFixture& f) { f.busy = true; }, {}},
        {"not a super-administrator", [](ShellFixture& f) { f.login.role = "admin"; }, {}},
    };
    for (const auto& c : cases) {
        ShellFixture f;
        // A choice is set before the case's change is applied, so nothing but that change can be
        // what stops the action.
        f.choice = AppSection::cash;
        c.change(f);
        manageSectionButtons(f.shell());
        EXPECT_EQ(f.calls, c.calls) << c.name;
    }
}

TEST(QuickActionSetSaving, NoticesFollowTheOutcomeForTheSameAccount) {
    std::vector<std::string> events;
    std::pair<std::int64_t, std::int64_t> identity{1, 7};
    // The callbacks capture events and identity by reference, so assigning a new identity later in
    // the test is what the running save sees.
    QuickActionSetSaving saving(
        {[&](bool on) { events.push_back(on ? "saving" : "idle"); },
         [&](const std::vector<QuickActionId>& set) { events.push_back("keep " + std::to_string(set.size())); },
         [&](const std::string& text) { events.push_back("notice " + text); },
         [&](const std::string& text) { events.push_back("message " + text); }, [&] { return identity; }});
    ASSERT_TRUE(saving.start());
    // A second start is refused while the first save runs, and it must not add another "saving"
    // event to the list checked below.
    EXPECT_FALSE(saving.start());
    saving.saved({QuickActionId::newRental, QuickActionId::sellPart});
    // end() clears the busy state separately from the outcome, so "idle" comes after the notice.
    saving.end();
    EXPECT_EQ(events, (std::vector<std::string>{"saving", "keep 2", std::string("notice ") + kQuickActionsSavedNotice,
                                                "idle"}));
    // The same failure twice gives its notice twice.
    events.clear();
    // Each round needs its own end(), since start() refuses while a save is still open.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(saving.start());
        saving.failed();
        saving.end();
    }
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("notice ") + kQuickActionsFailedNotice), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("message ") + kQuickActionsFailedMessage), 2);
    // Another login meanwhile: the outcome is not shown.
    events.clear();
    ASSERT_TRUE(saving.start());
    // Changing only the first number, from 1 to 2, is enough to count as another login.
    identity = {2, 7};
    saving.saved({});
    saving.failed();
    saving.end();
    // Neither outcome leaves a trace, not even the "keep" call, but "idle" still arrives, so the
    // busy state does not stay on for the new login.
    EXPECT_EQ(events, (std::vector<std::string>{"saving", "idle"}));
}

}  // namespace
}  // namespace nurv
