#include "shell/state/workspace_point_switch.h"

#include "core/base/errors.h"
#include "core/database/ui_preference_store.h"
#include "shell/state/app_shell_state.h"

#include "shell_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

RentalPoint pointOf(std::int64_t id, std::string name, std::string externalId) {
    return RentalPoint{id, std::move(name), std::move(externalId)};
}

LoginRecord loginOf(std::string role) {
    LoginRecord login;
    login.id = 1;
    login.login = "anna";
    login.role = std::move(role);
    return login;
}

QCoro::Task<bool> answer(bool value) { co_return value; }
QCoro::Task<bool> failRebind() {
    throw StateError("Сервер не подтвердил выбранную точку");
    co_return true;
}
QCoro::Task<void> done() { co_return; }

}  // namespace

class WorkspacePointSwitchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        preferences = std::make_unique<UiPreferenceStore>(*database);
        preferences->bindPreferenceUser("u1");
        shell = std::make_unique<AppShellState>(clock);
        shell->session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        shell->session.loginRecord = loginOf("cashier");
        shell->points = {north, south};
        shell->selectedPoint = north;
        shell->session.accessiblePointIds = {"p-north", "p-south"};
        shell->session.deviceRegistered = true;
        shell->session.devicePointId = "p-north";
        shell->session.deviceOwnerUserId = "u1";
        shell->apiStatus = ApiConnectionStatus::online;
        PointSwitchHooks& hooks = shell->pointSwitch;
        hooks.preferences = preferences.get();
        hooks.rebindDevicePoint = [this](std::string externalId) {
            steps.push_back("rebind " + externalId);
            EXPECT_TRUE(shell->busy);
            if (rebindFails) return failRebind();
            return answer(rebindAnswer);
        };
        hooks.currentShiftActive = [this]() { return shiftActive; };
        hooks.clearSearchSelection = [this]() { steps.push_back("clear_search_selection"); };
        hooks.clearSelectedPoint = [this]() {
            steps.push_back("clear_selected_point");
            return done();
        };
        hooks.saveSelectedPoint = [this](RentalPoint point) {
            steps.push_back("save_selected_point " + point.name);
            return done();
        };
        shell->reloadSteps.refreshUsersLazily = [this]() {
            steps.push_back("reload");
            return done();
        };
        hooks.loadLegacyPointWorkspace = [this](std::string name) {
            steps.push_back("legacy_load " + name);
            return done();
        };
    }
    void TearDown() override {
        shell.reset();
        preferences.reset();
        ShellTest::TearDown();
    }
    void switchTo(std::optional<RentalPoint> point) { settle(switchWorkspacePoint(shell.get(), std::move(point))); }
    std::optional<std::string> storedKey() { return preferences->readUserViewPreference(kWorkspacePointPreference); }

    RentalPoint north = pointOf(1, "Север", "p-north");
    RentalPoint south = pointOf(2, "Юг", "p-south");
    std::unique_ptr<UiPreferenceStore> preferences;
    std::unique_ptr<AppShellState> shell;
    std::vector<std::string> steps;
    std::vector<std::string> log;
    bool rebindAnswer = true;
    bool rebindFails = false;
    bool shiftActive = false;
};

TEST_F(WorkspacePointSwitchTest, RebindsThenSelectsAndReloads) {
    switchTo(south);
    EXPECT_EQ(steps, (std::vector<std::string>{"rebind p-south", "clear_search_selection", "save_selected_point Юг",
                                               "reload"}));
    EXPECT_EQ(shell->selectedPoint->name, "Юг");
    EXPECT_EQ(shell->selectedPointKey(), "p-south");
    EXPECT_EQ(storedKey(), std::optional<std::string>("p-south"));
    EXPECT_EQ(shell->inventoryPoint->id, 2);
    EXPECT_EQ(shell->repairPoint->id, 2);
    EXPECT_EQ(shell->stockPoint->id, 2);
    EXPECT_EQ(shell->statusMessage(), "Точка: Юг");
    EXPECT_FALSE(shell->busy);
    EXPECT_TRUE(shell->lastGuardedActionEndedAt.has_value());
    EXPECT_EQ(shell->pointGeneration, 1);
}

// A section with unsaved input is asked first: its refusal keeps the point
// and its screen (nothing is rebound or reloaded); its consent switches.
TEST_F(WorkspacePointSwitchTest, TheLeaveGuardsAreAskedFirstAndARefusalKeepsThePoint) {
    bool agree = false;
    int asked = 0;
    const int owner = 0;
    shell->leaveGuards.add(&owner, [&agree, &asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return agree;
    });
    switchTo(south);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(shell->selectedPoint.has_value() && shell->selectedPoint->name == "Юг");
    EXPECT_EQ(shell->pointGeneration, 0);
    agree = true;
    switchTo(south);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(shell->selectedPoint->name, "Юг");
    EXPECT_EQ(shell->pointGeneration, 1);
    shell->leaveGuards.remove(&owner);
}

TEST_F(WorkspacePointSwitchTest, RefusalsKeepTheOldPoint) {
    struct Row {
        const char* name;
        ApiConnectionStatus api;
        std::string role;
        bool shift;
        bool rebindAnswer;
        bool rebindFails;
        std::string notice;
        bool rebindTried;
    };
    const std::vector<Row> rows = {
        {"offline", ApiConnectionStatus::offline, "cashier", false, true, false, kSwitchNeedsServerText, false},
        {"unknown status", ApiConnectionStatus::unknown, "cashier", false, true, false, kSwitchNeedsServerText, false},
        {"open shift", ApiConnectionStatus::online, "cashier", true, true, false, kCloseShiftBeforeSwitchText, false},
        {"unsent operation", ApiConnectionStatus::online, "cashier", false, false, false, kFinishSyncBeforeSwitchText,
         true},
        {"rebind failed", ApiConnectionStatus::online, "cashier", false, true, true, kPointSwitchFailedText, true},
    };
    for (const Row& row : rows) {
        steps.clear();
        log.clear();
        shell->apiStatus = row.api;
        shell->session.loginRecord = loginOf(row.role);
        shiftActive = row.shift;
        rebindAnswer = row.rebindAnswer;
        rebindFails = row.rebindFails;
        switchTo(south);
        EXPECT_EQ(shell->statusMessage(), row.notice) << row.name;
        EXPECT_EQ(shell->selectedPoint->name, "Север") << row.name;
        EXPECT_EQ(steps, row.rebindTried ? std::vector<std::string>{"rebind p-south"} : std::vector<std::string>{})
            << row.name;
        EXPECT_FALSE(shell->busy) << row.name;
        EXPECT_FALSE(storedKey().has_value()) << row.name;
        // The screen of the old point stays as it is.
        EXPECT_EQ(shell->pointGeneration, 0) << row.name;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"next:point_rebind error=Сервер не подтвердил выбранную точку"}));
}

// A switch that needs a rebind while a guarded action runs is refused: the
// busy flag it did not set stays, so a second guarded action is still kept
// out until the first has ended.
TEST_F(WorkspacePointSwitchTest, ARebindWhileAGuardedActionRunsIsRefused) {
    shell->busy = true;
    switchTo(south);
    EXPECT_EQ(shell->statusMessage(), kSwitchWhileBusyText);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(shell->selectedPoint->name, "Север");
    EXPECT_TRUE(shell->busy);
    EXPECT_FALSE(shell->lastGuardedActionEndedAt.has_value());
    bool secondRan = false;
    settle(shell->runExclusiveBusyAction([&secondRan]() -> QCoro::Task<void> {
        secondRan = true;
        co_return;
    }));
    EXPECT_FALSE(secondRan);
    // A switch that needs no rebind is not a guarded step of its own.
    steps.clear();
    switchTo(north);
    EXPECT_EQ(shell->statusMessage(), "Точка: Север");
    EXPECT_TRUE(shell->busy);
}

TEST_F(WorkspacePointSwitchTest, AdministratorMaySwitchWithAnOpenShift) {
    shell->session.loginRecord = loginOf("admin");
    shiftActive = true;
    switchTo(south);
    EXPECT_EQ(shell->selectedPoint->name, "Юг");
}

TEST_F(WorkspacePointSwitchTest, PointAlreadyBoundSkipsTheRebind) {
    shell->apiStatus = ApiConnectionStatus::offline;
    switchTo(north);
    EXPECT_EQ(steps, (std::vector<std::string>{"clear_search_selection", "save_selected_point Север", "reload"}));
    EXPECT_EQ(shell->statusMessage(), "Точка: Север");
}

// The point on screen chosen again reloads its lists and keeps its screen.
TEST_F(WorkspacePointSwitchTest, TheSamePointChosenAgainKeepsTheScreen) {
    switchTo(south);
    ASSERT_EQ(shell->pointGeneration, 1);
    shell->session.devicePointId = "p-south";
    steps.clear();
    switchTo(south);
    EXPECT_EQ(steps, (std::vector<std::string>{"clear_search_selection", "save_selected_point Юг", "reload"}));
    EXPECT_EQ(shell->statusMessage(), "Точка: Юг");
    EXPECT_EQ(shell->pointGeneration, 1);
    shell->session.devicePointId = "p-north";
    switchTo(north);
    EXPECT_EQ(shell->pointGeneration, 2);
}

TEST_F(WorkspacePointSwitchTest, PointOutsideTheScopeIsRefused) {
    switchTo(pointOf(9, "Запад", "p-west"));
    EXPECT_EQ(shell->statusMessage(), kNoAccessToPointText);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(shell->pointGeneration, 0);
}

TEST_F(WorkspacePointSwitchTest, AllPointsOnlyForAllPointsUsers) {
    const std::int64_t counter = shell->statusChangeCount();
    switchTo(std::nullopt);
    EXPECT_EQ(shell->statusChangeCount(), counter);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(shell->selectedPoint->name, "Север");

    shell->session.loginRecord = loginOf("admin");
    shell->session.deviceScopeAllPoints = true;
    shell->selectedRental = RentalRecord{};
    switchTo(std::nullopt);
    EXPECT_EQ(steps, (std::vector<std::string>{"clear_search_selection", "clear_selected_point", "reload"}));
    EXPECT_FALSE(shell->selectedPoint.has_value());
    EXPECT_FALSE(shell->selectedRental.has_value());
    EXPECT_EQ(shell->selectedPointKey(), "*");
    EXPECT_EQ(storedKey(), std::optional<std::string>("*"));
    EXPECT_EQ(shell->statusMessage(), kAllPointsNotice);
    EXPECT_EQ(shell->pointGeneration, 1);
}

TEST_F(WorkspacePointSwitchTest, LegacyLoadsThePointByName) {
    shell->backend = BackendKind::legacy;
    shell->session.loginRecord = loginOf("admin");
    shell->apiStatus = ApiConnectionStatus::offline;
    switchTo(south);
    EXPECT_EQ(steps, (std::vector<std::string>{"clear_search_selection", "save_selected_point Юг", "legacy_load Юг"}));
}

}  // namespace nurv::testing
