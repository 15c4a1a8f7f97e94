// The payroll section's data load over a scripted shell: a 401 twice on the
// operations refresh (one session refresh, a warning, the local data still
// loaded), a refresh request while the load runs (its result dropped), a
// user without the payroll right (nothing happens) and a failed read.

#include "staff/payroll/payroll_section_load.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

class ScriptedPayrollLoadShell final : public PayrollSectionLoadShell {
public:
    PayrollSectionData state;
    std::string login = "user-1:1";
    bool mayView = true;
    bool next = true;
    int unauthorisedAnswers = 0;
    int operationsCalls = 0;
    int sessionRefreshes = 0;
    int changes = 0;
    bool failCash = false;
    bool stopAtCash = false;  // the section goes away during the cash read
    std::function<void()> duringCash;
    std::optional<Completion<void>> operationsGate;  // the operations refresh waits for it
    std::vector<std::string> log;

    PayrollSectionData& data() override { return state; }
    std::string loginKey() override { return login; }
    bool mayViewPayroll() override { return mayView; }
    bool nextBackend() override { return next; }
    void changed() override { ++changes; }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
    void applyRejectedServerStateForScope() override {}
    QCoro::Task<void> refreshPayrollOperations() override {
        ++operationsCalls;
        if (operationsGate) co_await *operationsGate;
        if (unauthorisedAnswers-- > 0) throw ApiHttpError(401, "{}");
        co_return;
    }
    QCoro::Task<void> refreshSessionShared() override {
        ++sessionRefreshes;
        co_return;
    }
    QCoro::Task<std::optional<std::vector<RepairRecord>>> listCachedRepairs() override {
        co_return std::vector<RepairRecord>{RepairRecord{}};
    }
    std::vector<PartStockRecord> listCachedParts() override { return {PartStockRecord{}, PartStockRecord{}}; }
    QCoro::Task<std::optional<std::map<std::string, RentalPoint>>> mapRentalsToPoints() override {
        co_return std::map<std::string, RentalPoint>{};
    }
    QCoro::Task<std::optional<CashListBundle>> loadScopedCashData(
        std::optional<std::map<std::string, RentalPoint>>) override {
        if (duringCash) duringCash();
        if (failCash) throw StateError("disk");
        if (stopAtCash) co_return std::nullopt;
        CashListBundle bundle;
        bundle.incomes.resize(3);
        co_return bundle;
    }
    std::vector<EmployeeShiftRecord> listCachedShiftsForPeriod(
        std::optional<std::map<std::string, RentalPoint>>) override {
        return std::vector<EmployeeShiftRecord>(4);
    }
    bool administratorWorkingAtOwnPoint() override { return false; }
    std::vector<RepairRecord> shellRepairs() override { return {}; }
    std::vector<PartStockRecord> shellParts() override { return {}; }
    std::vector<RepairRecord> listLegacyRepairsForPoint() override { return {}; }
    std::vector<PartStockRecord> listLegacyPartsCache() override { return {}; }
    CashListBundle legacyCashBundle() override { return {}; }
};

QCoro::Task<void> loadOnce(ScriptedPayrollLoadShell* shell) {
    PayrollSectionLoader loader(shell, [] { return true; });
    co_await loader.loadPayrollSectionData(false);
}

TEST(PayrollSectionLoadTest, UnauthorisedTwiceRefreshesTheSessionOnceAndStillLoadsLocalData) {
    ScriptedPayrollLoadShell shell;
    shell.unauthorisedAnswers = 2;
    testing::runTask(loadOnce(&shell));
    EXPECT_EQ(shell.operationsCalls, 2);
    EXPECT_EQ(shell.sessionRefreshes, 1);
    EXPECT_TRUE(shell.state.loaded);
    EXPECT_FALSE(shell.state.failed);
    EXPECT_FALSE(shell.state.loading);
    EXPECT_EQ(shell.state.message, kPayrollOperationsWarning);
    EXPECT_EQ(shell.state.repairs->size(), 1u);
    EXPECT_EQ(shell.state.parts->size(), 2u);
    EXPECT_EQ(shell.state.incomes->size(), 3u);
    EXPECT_EQ(shell.state.shifts->size(), 4u);
    ASSERT_FALSE(shell.log.empty());
    EXPECT_EQ(shell.log.front().rfind("payroll:operations_refresh skipped error=", 0), 0u);
}

TEST(PayrollSectionLoadTest, RefreshRequestWhileLoadingDropsTheResultAndClearsLoading) {
    ScriptedPayrollLoadShell shell;
    shell.duringCash = [&shell] { shell.state.markStale(); };
    testing::runTask(loadOnce(&shell));
    EXPECT_FALSE(shell.state.loaded);
    EXPECT_FALSE(shell.state.loading);
    EXPECT_TRUE(shell.state.failed);
    EXPECT_TRUE(shell.state.repairs->empty());
}

TEST(PayrollSectionLoadTest, SignOutDuringTheLoadDropsTheResult) {
    ScriptedPayrollLoadShell shell;
    shell.duringCash = [&shell] { shell.login = "user-2:2"; };
    testing::runTask(loadOnce(&shell));
    EXPECT_FALSE(shell.state.loaded);
    EXPECT_TRUE(shell.state.loading);  // another login's flags are not touched
}

TEST(PayrollSectionLoadTest, WithoutThePayrollRightNothingChanges) {
    ScriptedPayrollLoadShell shell;
    shell.mayView = false;
    testing::runTask(loadOnce(&shell));
    EXPECT_EQ(shell.operationsCalls, 0);
    EXPECT_EQ(shell.changes, 0);
    EXPECT_FALSE(shell.state.loading);
    EXPECT_TRUE(shell.state.failed);
}

TEST(PayrollSectionLoadTest, FailedLocalReadKeepsThePreviousListsAndSaysSo) {
    ScriptedPayrollLoadShell shell;
    testing::runTask(loadOnce(&shell));
    shell.failCash = true;
    PayrollSectionLoader loader(&shell, [] { return true; });
    testing::runTask(loader.loadPayrollSectionData(true));
    EXPECT_TRUE(shell.state.failed);
    EXPECT_EQ(shell.state.message, kPayrollLoadFailed);
    EXPECT_EQ(shell.state.repairs->size(), 1u);
}

// A read stopped because the section goes away ends the load at once: no
// change is announced, nothing is stored and the loader does not run again.
TEST(PayrollSectionLoadTest, AStoppedReadEndsTheLoadTouchingNothing) {
    ScriptedPayrollLoadShell shell;
    shell.stopAtCash = true;
    int asked = 0;
    PayrollSectionLoader loader(&shell, [&asked] { return ++asked > 0; });
    testing::runTask(loader.loadPayrollSectionData(false));
    EXPECT_EQ(shell.changes, 1);  // the start of the load only
    EXPECT_FALSE(shell.state.loaded);
    EXPECT_TRUE(shell.state.repairs->empty());
    EXPECT_TRUE(shell.log.empty());
    EXPECT_EQ(asked, 0);
}

// A second caller, forced too, while a load runs awaits that load instead
// of returning at once; nothing is read twice.
TEST(PayrollSectionLoadTest, ASecondCallerSharesTheRunningLoad) {
    ScriptedPayrollLoadShell shell;
    shell.operationsGate.emplace();
    PayrollSectionLoader loader(&shell, [] { return false; });
    testing::StartedTask<void> first(loader.loadPayrollSectionData(false));
    testing::StartedTask<void> second(loader.loadPayrollSectionData(true));
    testing::spinPending();
    EXPECT_TRUE(loader.running());
    EXPECT_FALSE(first.done());
    EXPECT_FALSE(second.done());
    EXPECT_FALSE(shell.state.loaded);
    shell.operationsGate->setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_TRUE(shell.state.loaded);
    EXPECT_EQ(shell.operationsCalls, 1);
    EXPECT_FALSE(loader.running());
    // Once it ended, a caller finds the data loaded and no load starts.
    testing::runTask(loader.loadPayrollSectionData(false));
    EXPECT_EQ(shell.operationsCalls, 1);
}

}  // namespace
}  // namespace nurv
