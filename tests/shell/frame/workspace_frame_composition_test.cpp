#include "shell/frame/workspace_frame_composition.h"

#include "core/base/errors.h"
#include "navigation/next_frame/main_window_frame.h"
#include "navigation/next_frame/navigation_groups.h"
#include "shell/frame/palette_search_service.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/workspace_point_switch.h"
#include "support/fake_clock.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

using Keys = std::vector<std::string>;

LoginRecord loginOf(std::string role, std::string fullName = "Иван Петров") {
    LoginRecord login;
    login.id = 5;
    login.login = "ivan";
    login.fullName = std::move(fullName);
    login.role = std::move(role);
    return login;
}

struct CompositionFixture {
    testing::FakeClock clock;
    AppShellState shell{clock};
    WorkspaceFrameMemory memory;
    WorkspaceFrameSources sources;
    std::vector<std::function<void()>> afterFrame;
    const RentalPoint north{1, "Север", "p-north"};
    const RentalPoint south{2, "Юг", "p-south"};

    explicit CompositionFixture(std::string role = "super_admin") {
        shell.session.loginRecord = loginOf(std::move(role));
        shell.setMounted(true);
        shell.points = {north, south};
        shell.session.deviceRegistered = true;
        shell.session.accessiblePointIds = {"p-north", "p-south"};
        sources.afterFrame = [this](std::function<void()> step) { afterFrame.push_back(std::move(step)); };
    }
    MainWindowTopBar build(std::optional<RentalPoint> caption = std::nullopt) {
        return buildMainWindowTopBar(shell, memory, sources, *shell.loginRecord(), caption, nullptr);
    }
    Keys groupIds(const MainWindowTopBar& model) const {
        Keys ids;
        for (const NavGroupEntry& g : model.groups) ids.push_back(g.groupId);
        return ids;
    }
};

TEST(WorkspaceFrameComposition, SelectedGroupRemembersItsSection) {
    CompositionFixture f;
    f.shell.selectedSection = AppSection::services;
    MainWindowTopBar model = f.build();
    EXPECT_EQ(model.selectedGroupId, "grp_workshop");
    EXPECT_EQ(model.content.sectionKey, "services");
    EXPECT_EQ(f.memory.rememberedSections.at("grp_workshop"), "services");
    EXPECT_TRUE(f.afterFrame.empty());

    // Home is in no group: the rental group is taken and its section opens after the frame, once.
    f.shell.selectedSection = AppSection::home;
    f.memory.rememberedSections["grp_rental"] = "bookings";
    model = f.build();
    f.build();
    EXPECT_EQ(model.selectedGroupId, "grp_rental");
    ASSERT_EQ(f.afterFrame.size(), 1u);
    EXPECT_TRUE(f.memory.openingPending);
    f.afterFrame[0]();
    f.clock.runDue();
    QApplication::processEvents();
    EXPECT_FALSE(f.memory.openingPending);
    EXPECT_EQ(f.shell.selectedSection, AppSection::bookings);
}

// A section no group holds that the user may open stays shown, under no
// group of the sidebar (the home desk leads on, above).
TEST(WorkspaceFrameComposition, ASectionInNoGroupStaysShownWhereItWasOpened) {
    for (const AppSection section : {AppSection::partners, AppSection::help}) {
        SCOPED_TRACE(enumText(section));
        CompositionFixture f;
        f.shell.backend = BackendKind::next;
        f.shell.selectedSection = section;
        const MainWindowTopBar model = f.build();
        EXPECT_FALSE(model.selectedGroupId.has_value());
        ASSERT_TRUE(model.content.group.has_value());
        EXPECT_EQ(model.content.sectionKey, appSectionKey(section));
        EXPECT_TRUE(f.afterFrame.empty());
        EXPECT_FALSE(f.memory.openingPending);
    }
}

// Without a frame hook the opening waits for the clock's next turn; a shell
// gone before it (its frame memory with it) opens nothing afterwards.
TEST(WorkspaceFrameComposition, APendingOpeningGoesWithTheShellThatKeepsIt) {
    for (const bool shellKept : {true, false}) {
        SCOPED_TRACE(shellKept);
        CompositionFixture f;
        f.sources.afterFrame = nullptr;
        f.shell.selectedSection = AppSection::home;
        auto memory = std::make_unique<WorkspaceFrameMemory>();
        memory->rememberedSections["grp_rental"] = "bookings";
        buildMainWindowTopBar(f.shell, *memory, f.sources, *f.shell.loginRecord(), std::nullopt, nullptr);
        EXPECT_TRUE(memory->openingPending);
        if (!shellKept) memory.reset();
        f.clock.runDue();
        QApplication::processEvents();
        EXPECT_EQ(f.shell.selectedSection, shellKept ? AppSection::bookings : AppSection::home);
        if (shellKept) {
            EXPECT_FALSE(memory->openingPending);
        }
    }
}

TEST(WorkspaceFrameComposition, UsersWithoutSectionsAndWithoutRental) {
    CompositionFixture nobody("partner");
    MainWindowTopBar model = nobody.build();
    EXPECT_TRUE(model.groups.empty());
    EXPECT_FALSE(model.selectedGroupId);
    EXPECT_FALSE(model.content.group);
    EXPECT_TRUE(nobody.afterFrame.empty());

    CompositionFixture f;
    f.shell.workspace.activeLayout =
        copyUiLayoutProfile(f.shell.workspace.activeLayout, {.hiddenSections = Keys{"rental", "bookings"}});
    f.shell.selectedSection = AppSection::home;
    model = f.build();
    EXPECT_EQ(model.selectedGroupId, "grp_cash");
    ASSERT_EQ(f.afterFrame.size(), 1u);
    f.afterFrame[0]();
    f.clock.runDue();
    EXPECT_EQ(f.shell.selectedSection, AppSection::cash);
}

TEST(WorkspaceFrameComposition, PointMenuAndCaption) {
    // A cashier with two points in scope: both listed, the selected one marked.
    CompositionFixture two("cashier");
    two.shell.selectedPoint = two.south;
    EXPECT_EQ(framePointMenuEntries(two.shell),
              (std::vector<PointMenuEntry>{{"1", "Север", false}, {"2", "Юг", true}}));
    two.shell.selectedPoint.reset();  // none selected: the first point is marked
    EXPECT_EQ(framePointMenuEntries(two.shell),
              (std::vector<PointMenuEntry>{{"1", "Север", true}, {"2", "Юг", false}}));
    // One point in scope and no all-points access: no menu.
    two.shell.session.accessiblePointIds = {"p-north"};
    EXPECT_TRUE(framePointMenuEntries(two.shell).empty());

    // An administrator of an all-points device: "Все точки" first.
    CompositionFixture admin("admin");
    admin.shell.session.deviceScopeAllPoints = true;
    const std::vector<PointMenuEntry> entries = framePointMenuEntries(admin.shell);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (PointMenuEntry{"all", "Все точки", false}));

    struct Case {
        std::optional<RentalPoint> point;
        std::string key;
        bool allAccess;
        const char* caption;
    };
    const Case cases[] = {
        {RentalPoint{1, "  Север ", std::nullopt}, "p-north", false, "Север"},
        {RentalPoint{1, " ", std::nullopt}, "*", true, "Все точки"},
        {std::nullopt, "*", false, "Точка не выбрана"},
        {std::nullopt, "p-north", true, "Точка не выбрана"},
    };
    for (const Case& c : cases) {
        CompositionFixture f("admin");
        f.shell.session.deviceScopeAllPoints = c.allAccess;
        f.shell.setSelectedPointKey(c.key);
        EXPECT_EQ(framePointCaption(f.shell, c.point), c.caption) << c.key;
    }
}

TEST(WorkspaceFrameComposition, CallbacksFollowTheShell) {
    CompositionFixture f("cashier");
    f.sources.runProtectedShellTask = [] {};
    f.shell.apiStatus = ApiConnectionStatus::unknown;
    MainWindowTopBar model = f.build();
    EXPECT_TRUE(model.choosePoint);
    EXPECT_TRUE(model.protectedShellTask);
    EXPECT_EQ(model.connection, Nurv3ShellConnection::checking);
    EXPECT_EQ(model.userCaption, "Иван Петров");
    f.shell.busy = true;
    f.shell.session.loginRecord = loginOf("partner", "");
    model = f.build();
    EXPECT_FALSE(model.choosePoint);  // while a guarded action runs
    EXPECT_FALSE(model.protectedShellTask);
    EXPECT_EQ(model.userCaption, "ivan");
    f.shell.backend = BackendKind::legacy;
    f.shell.session.loginRecord = loginOf("cashier");
    EXPECT_FALSE(f.build().protectedShellTask);
    const std::pair<ApiConnectionStatus, Nurv3ShellConnection> states[] = {
        {ApiConnectionStatus::online, Nurv3ShellConnection::online},
        {ApiConnectionStatus::offline, Nurv3ShellConnection::offline},
        {ApiConnectionStatus::checking, Nurv3ShellConnection::checking}};
    for (const auto& [api, shown] : states) EXPECT_EQ(frameConnectionState(api), shown);
    // A refused session is shown whatever the health check says, unless the
    // server cannot be reached at all.
    const std::pair<ApiConnectionStatus, Nurv3ShellConnection> refused[] = {
        {ApiConnectionStatus::online, Nurv3ShellConnection::signInRequired},
        {ApiConnectionStatus::checking, Nurv3ShellConnection::signInRequired},
        {ApiConnectionStatus::offline, Nurv3ShellConnection::offline}};
    for (const auto& [api, shown] : refused) EXPECT_EQ(frameConnectionState(api, true), shown);
}

// The point menu's value of a point outside the scope is a refusal, never
// the choice of all points.
TEST(WorkspaceFrameComposition, APointValueOutsideTheScopeIsRefused) {
    CompositionFixture f;
    f.shell.session.deviceScopeAllPoints = true;
    f.shell.selectedPoint = f.north;
    const MainWindowTopBar model = f.build();
    ASSERT_TRUE(model.choosePoint);
    for (const char* value : {"99", "", "north"}) {
        model.choosePoint(value);
        QApplication::processEvents();
        EXPECT_EQ(f.shell.statusMessage(), kNoAccessToPointText) << value;
        ASSERT_TRUE(f.shell.selectedPoint.has_value()) << value;
        EXPECT_EQ(f.shell.selectedPoint->id, 1) << value;
        EXPECT_NE(f.shell.selectedPointKey(), "*") << value;
    }
    model.choosePoint("2");
    QApplication::processEvents();
    ASSERT_TRUE(f.shell.selectedPoint.has_value());
    EXPECT_EQ(f.shell.selectedPoint->id, 2);
    model.choosePoint("all");
    QApplication::processEvents();
    EXPECT_FALSE(f.shell.selectedPoint.has_value());
    EXPECT_EQ(f.shell.statusMessage(), kAllPointsNotice);
}

TEST(WorkspaceFrameComposition, NavigationEditsNeedTheSwitchAndASuperAdministrator) {
    CompositionFixture f;
    MainWindowTopBar model = f.build();
    EXPECT_FALSE(model.navigationEditMode);
    model.setGroupHidden("grp_cash", true);  // the switch is off
    EXPECT_TRUE(f.shell.workspace.activeLayout.hiddenSections().empty());

    f.memory.navigationEditSwitch = true;
    model = f.build();
    EXPECT_TRUE(model.navigationEditMode);
    EXPECT_EQ(model.neverHiddenGroupIds, (std::set<std::string>{"grp_admin"}));
    model.setGroupHidden("grp_admin", true);
    EXPECT_TRUE(f.shell.workspace.activeLayout.hiddenSections().empty());
    model.setGroupHidden("grp_workshop", true);
    EXPECT_EQ(f.shell.workspace.activeLayout.hiddenSections(),
              (std::set<std::string>{"workshop", "services", "repair"}));
    model = f.build();
    ASSERT_EQ(model.hiddenGroups.size(), 1u);
    EXPECT_EQ(model.hiddenGroups[0].groupId, "grp_workshop");
    EXPECT_EQ(std::count(model.groups.begin(), model.groups.end(), model.hiddenGroups[0]), 0);
    model.moveGroup("grp_rental", -1);  // past the start
    model.moveGroup("grp_rental", +1);
    EXPECT_EQ(f.groupIds(f.build()),
              (Keys{"grp_cash", "grp_rental", "grp_clients", "grp_shop", "grp_reports", "grp_team", "grp_admin"}));
    model.setGroupHidden("grp_workshop", false);
    EXPECT_TRUE(f.shell.workspace.activeLayout.hiddenSections().empty());

    // A held menu catalogue turns the edits off.
    CatalogDocument menu;
    menu.kind = "menu";
    f.shell.workspace.menuCatalog = menu;
    EXPECT_FALSE(f.build().navigationEditMode);

    CompositionFixture admin("admin");
    admin.memory.navigationEditSwitch = true;
    MainWindowTopBar adminModel = admin.build();
    EXPECT_FALSE(adminModel.navigationEditMode);
    adminModel.setGroupHidden("grp_cash", true);
    EXPECT_TRUE(admin.shell.workspace.activeLayout.hiddenSections().empty());
}

QCoro::Task<bool> refuseToLeave() {
    throw StateError("Форма не сохранена");
    co_return false;
}

TEST(WorkspaceFrameComposition, RefusedOpeningReachesTheStatusLine) {
    CompositionFixture f;
    f.shell.selectedSection = AppSection::clients;
    MainWindowTopBar model = f.build();
    int marker = 0;
    f.shell.leaveGuards.add(&marker, [] { return refuseToLeave(); });
    model.selectGroup(model.groups.front());
    f.clock.runDue();
    QApplication::processEvents();
    EXPECT_EQ(f.shell.selectedSection, AppSection::clients);
    EXPECT_EQ(f.shell.statusMessage(), "Форма не сохранена");
    f.shell.leaveGuards.remove(&marker);
}

TEST(WorkspaceFrameComposition, WrapKeepsOneFrameOnTheNextBackend) {
    CompositionFixture f;
    f.shell.selectedSection = AppSection::clients;
    QPointer<MainWindowFrame> kept;
    auto* content = new QWidget;
    QWidget* first =
        wrapInWorkspaceFrame(f.shell, f.memory, f.sources, *f.shell.loginRecord(), std::nullopt, content, kept);
    ASSERT_EQ(first, kept.data());
    EXPECT_EQ(kept->model().selectedGroupId, "grp_clients");
    EXPECT_EQ(content->parentWidget() != nullptr, true);
    f.shell.selectedSection = AppSection::cash;
    EXPECT_EQ(
        wrapInWorkspaceFrame(f.shell, f.memory, f.sources, *f.shell.loginRecord(), std::nullopt, new QWidget, kept),
        first);
    EXPECT_EQ(kept->model().selectedGroupId, "grp_cash");
    delete first;

    f.shell.backend = BackendKind::legacy;
    QPointer<MainWindowFrame> none;
    QWidget plain;
    EXPECT_EQ(wrapInWorkspaceFrame(f.shell, f.memory, f.sources, *f.shell.loginRecord(), std::nullopt, &plain, none),
              &plain);
    EXPECT_FALSE(none);
}

TEST(PaletteSearchService, HitsAndResultsConvert) {
    const LocalSearchHit hit{"repair", "Ремонт #4", "Анна", "workshop", "repair:legacy:4"};
    EXPECT_EQ(toLocalSearchHit(toFoundSearchHit(hit)), hit);
    const ShellSearchResult shown =
        toShellSearchResult(WorkspaceSearchResult{Nurv3SearchKind::repair, hit.key, hit.title, hit.subtitle, hit});
    EXPECT_EQ(shown.id, "repair:legacy:4");
    ASSERT_TRUE(shown.hit);
    EXPECT_EQ(shown.hit->section, "workshop");
    EXPECT_FALSE(toShellSearchResult(searchPlaceholderResult()).hit);
}

}  // namespace
}  // namespace nurv
