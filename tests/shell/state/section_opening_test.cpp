/*
 * Checks the switch from one shell section to another: the login's rights decide which section is
 * shown, the leave guards may veto the switch, and then the loads of the shown section start
 * through the hooks. The fixture's hooks write their names into one list, so the tests can compare
 * which loads ran and in what order. Switches are coroutines on a fake clock. Most tests run them
 * to the end at once, while those with a pending guard step the clock and look at the state in
 * between.
 */
#include "shell/state/section_opening.h"

#include "core/base/enum_text.h"
#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/settle_task.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

namespace {

LoginRecord loginOf(std::string role, std::string permissions) {
    LoginRecord login;
    login.id = 1;
    login.login = "anna";
    login.role = std::move(role);
    login.permissions = std::move(permissions);
    return login;
}

// A guard answering on a completion the test resolves.
struct PendingGuard {
    // Copies share one result: the coroutine waits on its own copy, and setting this one wakes it.
    // Assigning a new completion here gives the next question a fresh answer.
    Completion<bool> answer;
    int asked = 0;
    // The guard holds a pointer to this object, so the object must stay in place for as long as
    // the guard is registered or a question is pending.
    LeaveGuardRegistry::Guard guard() {
        return [this]() -> QCoro::Task<bool> { return wait(this); };
    }
    // Static, with the object passed as a parameter: the pointer then lives in the coroutine
    // frame, and the wait does not depend on the lambda that started it.
    static QCoro::Task<bool> wait(PendingGuard* self) {
        // Counted before the wait, so a test can see that the guard was asked while its answer is
        // still open.
        ++self->asked;
        Completion<bool> answer = self->answer;
        co_return co_await answer;
    }
};

QCoro::Task<bool> answerTrue() { co_return true; }
QCoro::Task<bool> answerFalse() { co_return false; }
// The co_return that is never reached makes this a coroutine, so the exception comes out where the
// answer is awaited and not at the call.
QCoro::Task<bool> sectionOpeningAnswerFailure() {
    throw std::runtime_error("guard broke");
    co_return true;
}

}  // namespace

class SectionOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Grants rental, reports and payroll; cash, clients and analytics are left out and serve
        // as the refused sections.
        shell.session.loginRecord =
            loginOf("cashier", R"({"__complete":true,"rental":{"access":true},"reports":{"access":true},)"
                               R"("payroll":{"access":true}})");
        shell.homeDataStale = false;
        shell.sectionHooks.closeCustomSection = [this]() { loads.push_back("close_custom"); };
        shell.sectionHooks.loadAnalyticsSection = [this]() { loads.push_back("analytics"); };
        shell.sectionHooks.loadPayrollSectionData = [this]() { loads.push_back("payroll"); };
        shell.sectionHooks.refreshReportCache = [this]() -> QCoro::Task<void> {
            // The flag is read at the moment of the call, so a refresh started outside the guarded
            // action records a different text and fails the comparison.
            loads.push_back(shell.busy ? "report_cache" : "report_cache without the busy flag");
            co_return;
        };
        shell.sectionHooks.loadReportsSection = [this]() { loads.push_back("reports"); };
        shell.sectionHooks.reportDrawerLoaded = [this]() { return drawerLoaded; };
    }
    // Runs the switch to its end and lets its exception through, which the failing guard test
    // relies on.
    void open(AppSection section) { settleOnClock(clock, openSection(&shell, section)); }

    // Declared before the shell, which is built with a reference to it.
    FakeClock clock;
    AppShellState shell{clock};
    std::vector<std::string> loads;
    bool drawerLoaded = false;
};

TEST_F(SectionOpeningTest, RefusedSectionsFallBackWithTheirNotice) {
    struct Row {
        AppSection requested;
        AppSection shown;
        std::string notice;
    };
    // A refused section does not always lead home: cash falls back to reports, which this login
    // may open. Analytics has a notice of its own.
    const std::vector<Row> rows = {
        {AppSection::rental, AppSection::rental, kInitialStatusMessage},
        {AppSection::cash, AppSection::reports, kSectionForbiddenText},
        {AppSection::analytics, AppSection::home, kAnalyticsForSuperAdminText},
        {AppSection::clients, AppSection::home, kSectionForbiddenText},
    };
    for (const Row& row : rows) {
        // Section and message are reset for each row, so a notice from the row before cannot pass
        // for this one's. For rental the unchanged message shows that no notice was posted.
        shell.selectedSection = AppSection::rental;
        shell.postStatus(kInitialStatusMessage);
        open(row.requested);
        EXPECT_EQ(shell.selectedSection, row.shown) << enumText(row.requested);
        EXPECT_EQ(shell.statusMessage(), row.notice) << enumText(row.requested);
    }
}

TEST_F(SectionOpeningTest, WithoutLoginEverySectionFallsBack) {
    shell.session.loginRecord.reset();
    open(AppSection::rental);
    EXPECT_EQ(shell.selectedSection, AppSection::home);
    EXPECT_EQ(shell.statusMessage(), kSectionForbiddenText);
}

TEST_F(SectionOpeningTest, StartsTheLoadsOfTheShownSection) {
    open(AppSection::payroll);
    EXPECT_EQ(loads, (std::vector<std::string>{"close_custom", "payroll"}));
    loads.clear();
    open(AppSection::reports);
    EXPECT_EQ(loads, (std::vector<std::string>{"close_custom", "reports"}));
    loads.clear();
    // With the drawer already loaded, opening reports again closes the custom section but starts
    // no second load.
    drawerLoaded = true;
    open(AppSection::reports);
    EXPECT_EQ(loads, (std::vector<std::string>{"close_custom"}));
    loads.clear();
    // Stale home data on the next backend: the report cache as the guarded
    // action, nothing else.
    shell.homeDataStale = true;
    drawerLoaded = false;
    open(AppSection::reports);
    EXPECT_EQ(loads, (std::vector<std::string>{"close_custom", "report_cache"}));
    loads.clear();
    shell.backend = BackendKind::legacy;
    open(AppSection::reports);
    EXPECT_EQ(loads, (std::vector<std::string>{"close_custom", "reports"}));
}

TEST_F(SectionOpeningTest, VetoKeepsTheSectionAndStartsNothing) {
    shell.selectedSection = AppSection::rental;
    shell.leaveGuards.add(this, []() { return answerFalse(); });
    open(AppSection::payroll);
    EXPECT_EQ(shell.selectedSection, AppSection::rental);
    // Not even "close_custom" is recorded, so the guards have to be asked before the first hook
    // runs.
    EXPECT_TRUE(loads.empty());
    shell.leaveGuards.remove(this);
    open(AppSection::payroll);
    EXPECT_EQ(shell.selectedSection, AppSection::payroll);
}

TEST_F(SectionOpeningTest, FailingGuardFailsTheSwitch) {
    shell.selectedSection = AppSection::rental;
    shell.leaveGuards.add(this, []() { return sectionOpeningAnswerFailure(); });
    EXPECT_THROW(open(AppSection::payroll), std::runtime_error);
    EXPECT_EQ(shell.selectedSection, AppSection::rental);
    EXPECT_TRUE(loads.empty());
}

TEST_F(SectionOpeningTest, UnmountedViewDoesNotSwitch) {
    // Payroll is permitted and no guard is registered, so the missing view alone stops the switch.
    shell.session.mounted = false;
    open(AppSection::payroll);
    EXPECT_EQ(shell.selectedSection, AppSection::home);
    EXPECT_TRUE(loads.empty());
}

TEST_F(SectionOpeningTest, TwoSwitchesTogetherAskEachGuardOnce) {
    PendingGuard first;
    PendingGuard second;
    shell.leaveGuards.add(&first, first.guard());
    shell.leaveGuards.add(&second, second.guard());
    // Both switches are under way before any guard has answered, so they must share one run of the
    // guards: each guard is asked once and its answer serves both.
    QCoro::Task<void> a = openSection(&shell, AppSection::rental);
    QCoro::Task<void> b = openSection(&shell, AppSection::payroll);
    clock.runDue();
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 0);  // one after another
    first.answer.setValue(true);
    clock.runDue();
    EXPECT_EQ(second.asked, 1);
    second.answer.setValue(true);
    settleOnClock(clock, std::move(a));
    settleOnClock(clock, std::move(b));
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 1);
    // Both switches were allowed, and the one requested later decides the section.
    EXPECT_EQ(shell.selectedSection, AppSection::payroll);
    // The shared run is forgotten once done: the next switch asks again.
    first.answer = Completion<bool>();
    // Answered before it is asked, so the next switch passes this guard without waiting.
    first.answer.setValue(true);
    second.answer = Completion<bool>();
    second.answer.setValue(true);
    open(AppSection::rental);
    EXPECT_EQ(first.asked, 2);
}

TEST_F(SectionOpeningTest, GuardRemovedDuringTheRunIsNotAsked) {
    PendingGuard first;
    int secondAsked = 0;
    shell.leaveGuards.add(&first, first.guard());
    shell.leaveGuards.add(&secondAsked, [&secondAsked]() {
        ++secondAsked;
        return answerTrue();
    });
    QCoro::Task<void> switching = openSection(&shell, AppSection::rental);
    clock.runDue();
    // Removed while the run still waits for the first guard. The run must look at the current
    // registrations before each question, not at a list taken at its start.
    shell.leaveGuards.remove(&secondAsked);
    first.answer.setValue(true);
    settleOnClock(clock, std::move(switching));
    EXPECT_EQ(secondAsked, 0);
    EXPECT_EQ(shell.selectedSection, AppSection::rental);
}

}  // namespace nurv::testing
