// The rental data refresh over a bare shell state with recorded steps: the
// next backend's counts, the logged users failure and a failed pull; the
// legacy backend's choice of point; nothing while another action runs.

#include "shell/state/rentals_refresh.h"

#include "core/base/errors.h"
#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::runTask;
using testing::StartedTask;

// The name is noted before the failure is thrown, so a failing step still appears in calls. The
// texts are taken by value because a coroutine may outlive its caller's arguments; the list behind
// the pointer has to outlive the task.
QCoro::Task<void> stepDone(std::vector<std::string>* calls, std::string name, std::string failure) {
    calls->push_back(std::move(name));
    if (!failure.empty()) throw StateError(failure);
    co_return;
}

// Like stepDone, but with a count, which the refresh may put into its status text.
QCoro::Task<int> countDone(std::vector<std::string>* calls, std::string name, std::string failure, int count) {
    calls->push_back(std::move(name));
    if (!failure.empty()) throw StateError(failure);
    co_return count;
}

// Notes the point name after a prefix, so calls show which point was asked for; "dashboard:" alone
// means an empty name.
QCoro::Task<LegacyRentalBoard> boardDone(std::vector<std::string>* calls, std::string pointName,
                                         LegacyRentalBoard board) {
    calls->push_back("dashboard:" + pointName);
    co_return board;
}

RentalRecord rentalNumbered(std::int64_t id) {
    RentalRecord rental;
    rental.id = id;
    return rental;
}

// The shell has no widgets, database or server here. Its reload steps and the refresh's own steps
// write to the same calls list, which makes their common order checkable.
class RentalsRefreshTest : public ::testing::Test {
protected:
    RentalsRefreshTest() : shell(clock) {
        shell.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        // Applies the change at once, as no window exists to do it; a hook that dropped the
        // function would lose the state changes handed to it.
        shell.requestRebuild = [](const std::function<void()>& change) { change(); };
        // The reload puts the workspace's own counts in place.
        std::vector<std::string>* record = &calls;
        WorkspaceLists* lists = &shell.lists.workspace;
        // Sets 3 free bikes and 2 open rentals, the numbers the next backend's status has to show.
        // As the test clears the lists before each case, they can come only from this reload.
        shell.reloadSteps.refreshUsersLazily = [record, lists]() -> QCoro::Task<void> {
            lists->freeBikeCount = 3;
            lists->openRentals = {rentalNumbered(1), rentalNumbered(2)};
            return stepDone(record, "reload", std::string());
        };
        // Leaves 9 free bikes and no open rentals, unlike the imported board with 4 and 1. The
        // legacy status expects 4 and 1, so a status built from these lists would fail.
        shell.reloadSteps.reloadLegacyWorkspace = [record, lists](bool) -> QCoro::Task<void> {
            lists->freeBikeCount = 9;
            lists->openRentals.clear();
            return stepDone(record, "reload", std::string());
        };
        shell.points = {{1, "Центр", std::string("p-1")}, {2, "Парк", std::string("p-2")}};
    }

    // Steps that record their calls; a non-empty text makes that step fail.
    RentalsRefreshSteps steps(std::string registrationFailure = {}, std::string pullFailure = {},
                              std::string usersFailure = {}) {
        // The steps capture this pointer and copies of the texts, so they do not depend on the
        // arguments of steps() after it returns.
        std::vector<std::string>* record = &calls;
        RentalsRefreshSteps made;
        made.ensureSyncDeviceRegistration = [record, registrationFailure] {
            return stepDone(record, "register", registrationFailure);
        };
        // The 5 returned here is the "принято 5" of the status. The 4 of the users step below
        // appears in no expected text.
        made.syncThenRefreshCashDrawer = [record, pullFailure] { return countDone(record, "pull", pullFailure, 5); };
        made.refreshServerUsers = [record, usersFailure] { return countDone(record, "users", usersFailure, 4); };
        LegacyRentalBoard board;
        board.free_bike_count = 4;
        board.running_rentals = {rentalNumbered(7)};
        made.importLegacyRentalDashboard = [record, board](std::string pointName) {
            return boardDone(record, std::move(pointName), board);
        };
        // The 12 becomes "история 12" in the legacy status.
        made.importLegacyRentals = [record] { return countDone(record, "rentals", std::string(), 12); };
        return made;
    }

    // Also switches the backend to legacy, so a test that wants another backend has to set it
    // after this call.
    void signInLegacy(const std::string& role, std::optional<std::int64_t> employeeId) {
        shell.backend = BackendKind::legacy;
        LoginRecord login;
        login.id = 3;
        login.login = "olga";
        login.role = role;
        login.employeeId = employeeId;
        shell.session.loginRecord = login;
    }

    // Declared before shell, because members are built in this order and the shell's constructor
    // is given the clock.
    testing::FakeClock clock;
    AppShellState shell;
    std::vector<std::string> calls;
    std::vector<std::string> log;
};

TEST_F(RentalsRefreshTest, NextBackendPullsRefreshesUsersAndReportsTheWorkspaceCounts) {
    struct Case {
        const char* name;
        std::string registrationFailure;
        std::string pullFailure;
        std::string usersFailure;
        std::vector<std::string> calls;
        std::string status;
        std::vector<std::string> log;
    };
    const std::string refreshed = "Прокат обновлен из Next API: принято 5, свободно 3, активно 2";
    // A failing users step costs one log line, and the reload and the usual status still follow. A
    // failing registration or pull ends the refresh: later steps are missing from calls, and the
    // error takes the place of the status.
    const std::vector<Case> cases = {
        {"all steps", "", "", "", {"register", "pull", "users", "reload"}, refreshed, {}},
        {"users fail",
         "",
         "",
         "users broke",
         {"register", "pull", "users", "reload"},
         refreshed,
         {"next users refresh skipped: users broke"}},
        {"pull fails",
         "",
         "Загрузка прервана",
         "",
         {"register", "pull"},
         "Загрузка прервана",
         {"busy:error Загрузка прервана"}},
        {"registration fails",
         "Устройство не зарегистрировано",
         "",
         "",
         {"register"},
         "Устройство не зарегистрировано",
         {"busy:error Устройство не зарегистрировано"}},
        // The program's own English refusal reaches the log, not the status.
        {"English refusal",
         "",
         "pull broke",
         "",
         {"register", "pull"},
         "Операция не выполнена из-за ошибки программы. Повторите попытку; если ошибка повторится, обратитесь к "
         "администратору.",
         {"busy:error pull broke"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        log.clear();
        shell.backend = BackendKind::next;
        shell.lists.workspace = WorkspaceLists();
        runTask(refreshRentalsFromServer(&shell, steps(c.registrationFailure, c.pullFailure, c.usersFailure)));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(shell.statusMessage(), c.status);
        EXPECT_EQ(log, c.log);
        // Checked for the failing cases too: the guard has to be released on each way out, or the
        // next refresh would not start.
        EXPECT_FALSE(shell.busy);
    }
}

TEST_F(RentalsRefreshTest, LegacyBackendImportsTheDashboardOfTheWorkingPoint) {
    // Binds employee 11 to point 2, which makes Парк the whole scope of the employee role in the
    // cases below.
    EmployeeRecord atPark;
    atPark.id = 11;
    atPark.name = "Ольга";
    atPark.point_id = 2;
    atPark.point_name = "Парк";
    const std::string refreshed = "Прокат обновлен: история 12, свободно 4, активно 1";
    struct Case {
        const char* name;
        std::string role;
        std::optional<std::int64_t> employeeId;
        std::vector<EmployeeRecord> employees;
        std::optional<RentalPoint> selected;
        std::vector<std::string> calls;
        std::string status;
    };
    // In the second case the selected Центр is outside the scope, so the import falls back to
    // Парк. An administrator without a selection imports with an empty point name, and with one
    // the selected point is used.
    const std::vector<Case> cases = {
        {"selected point in scope",
         "employee",
         11,
         {atPark},
         RentalPoint{2, "Парк", std::string("p-2")},
         {"dashboard:Парк", "rentals", "reload"},
         refreshed},
        {"first point of the scope",
         "employee",
         11,
         {atPark},
         RentalPoint{1, "Центр", std::string("p-1")},
         {"dashboard:Парк", "rentals", "reload"},
         refreshed},
        {"all points without a point",
         "admin",
         std::nullopt,
         {},
         std::nullopt,
         {"dashboard:", "rentals", "reload"},
         refreshed},
        {"all points at a point",
         "admin",
         std::nullopt,
         {},
         RentalPoint{1, "Центр", std::string("p-1")},
         {"dashboard:Центр", "rentals", "reload"},
         refreshed},
        // The bound employee is not loaded: the user has no point.
        {"no point",
         "employee",
         11,
         {},
         RentalPoint{1, "Центр", std::string("p-1")},
         {},
         "Нет доступной точки для загрузки проката"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        log.clear();
        signInLegacy(c.role, c.employeeId);
        shell.employees = c.employees;
        shell.selectedPoint = c.selected;
        runTask(refreshRentalsFromServer(&shell, steps()));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(shell.statusMessage(), c.status);
        // Holds for the case without a point as well: that refusal is a status text and is not
        // logged as an error.
        EXPECT_TRUE(log.empty());
        EXPECT_FALSE(shell.busy);
    }
}

TEST_F(RentalsRefreshTest, NothingStartsWhileAnotherGuardedActionRuns) {
    for (BackendKind backend : {BackendKind::next, BackendKind::legacy}) {
        calls.clear();
        signInLegacy("admin", std::nullopt);
        // Set after signInLegacy, which has just put the legacy backend in place.
        shell.backend = backend;
        shell.busy = true;
        const std::string before = shell.statusMessage();
        StartedTask<void> refresh(refreshRentalsFromServer(&shell, steps()));
        // Finished at once: the refresh does not wait for the other action to end and then run.
        EXPECT_TRUE(refresh.done());
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(shell.statusMessage(), before);
        // The flag belongs to the other action, so the refused refresh must leave it raised. The
        // test lowers it itself before the next backend.
        EXPECT_TRUE(shell.busy);
        shell.busy = false;
    }
}

}  // namespace
}  // namespace nurv
