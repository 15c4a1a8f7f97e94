// The scoped staff refresh over recording fakes of the shell's steps: the
// order, the stops after a sign-out, the point scope failure and the
// swallowed device registration failure.

#include "session/workspace/scoped_staff_refresh.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <stdexcept>

namespace nurv::testing {
namespace {

// The fakes capture the fixture and write into one list, so a shell from shell() is usable only
// while the test object lives. The three flags are read when a step runs, not when the shell is
// built.
class ScopedStaffRefreshTest : public ::testing::Test {
protected:
    // The session starts with a login record present and its generation at the default, which the
    // first test sees as "device 0".
    void SetUp() override { session.loginRecord = LoginRecord{}; }

    ScopedStaffShell shell() {
        ScopedStaffShell s;
        s.session = &session;
        s.releaseClientDirectory = [this] { steps.push_back("release"); };
        s.listEmployees = [this] {
            steps.push_back("employees");
            // Two employees against three users: the differing sizes make "set 2/3" prove that
            // each list reached its own parameter.
            return std::vector<EmployeeRecord>(2);
        };
        s.listUsers = [this]() -> QCoro::Task<std::vector<UserRecord>> {
            steps.push_back("users");
            co_return std::vector<UserRecord>(3);
        };
        s.refreshAccountAuthority = [this]() -> QCoro::Task<void> {
            steps.push_back("authority");
            // Only the generation moves here while the login record stays, so the changed number
            // alone has to stop the run.
            if (signOutDuringAuthority) ++session.loginGeneration;
            co_return;
        };
        s.refreshScopedUserAccess = [this]() -> QCoro::Task<void> {
            steps.push_back("access");
            co_return;
        };
        s.selectedPointOutOfScope = [this] { return pointOutOfScope; };
        s.setStaffLists = [this](std::vector<EmployeeRecord> e, std::vector<UserRecord> u) {
            steps.push_back("set " + std::to_string(e.size()) + "/" + std::to_string(u.size()));
        };
        s.ensureSyncDeviceRegistration = [this](std::int64_t generation) -> QCoro::Task<void> {
            steps.push_back("device " + std::to_string(generation));
            // The step is recorded before the throw, so a failed attempt still shows up in the
            // list.
            if (registrationFails) throw std::runtime_error("offline");
            co_return;
        };
        s.followSelections = [this] { steps.push_back("follow"); };
        return s;
    }

    SessionShellState session;
    std::vector<std::string> steps;
    bool signOutDuringAuthority = false;
    bool pointOutOfScope = false;
    bool registrationFails = false;
};

TEST_F(ScopedStaffRefreshTest, RunsTheStepsInOrderAndSwallowsARegistrationFailure) {
    runTask(refreshScopedStaff(shell()));
    EXPECT_EQ(steps, (std::vector<std::string>{"release", "employees", "users", "authority", "access", "set 2/3",
                                               "device 0", "follow"}));
    steps.clear();
    registrationFails = true;
    runTask(refreshScopedStaff(shell()));
    // The failure path adds a second "release" between the device step and "follow", and the task
    // still ends without an error.
    EXPECT_EQ(steps, (std::vector<std::string>{"release", "employees", "users", "authority", "access", "set 2/3",
                                               "device 0", "release", "follow"}));
}

TEST_F(ScopedStaffRefreshTest, StopsAfterASignOutAndFailsWhenThePointLeftTheScope) {
    signOutDuringAuthority = true;
    runTask(refreshScopedStaff(shell()));
    EXPECT_EQ(steps, (std::vector<std::string>{"release", "employees", "users", "authority"}));

    steps.clear();
    // The generation stays at 1 from the first half. That does not stop this run, which gets as
    // far as "access".
    signOutDuringAuthority = false;
    pointOutOfScope = true;
    // The started task keeps its exception for inspection, and it is done at once because no fake
    // suspends.
    StartedTask<void> task(refreshScopedStaff(shell()));
    ASSERT_TRUE(task.done());
    ASSERT_TRUE(task.error());
    try {
        std::rethrow_exception(task.error());
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kPointAccessChangedText);
    }
    EXPECT_EQ(steps.back(), "access");  // the lists were not replaced
}

}  // namespace
}  // namespace nurv::testing
