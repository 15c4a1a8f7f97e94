/*
 * Drives the refresh of a cash screen period against a fake shell whose loads stay suspended until
 * the test releases them, so the state can be checked both before and after an answer. A test
 * starts a refresh, which runs up to its load and returns, then picks that load out of the shell's
 * queue and gives it an answer or a failure text. The answer resumes the refresh inside that same
 * call, and the task is then run to its end. Checks read the shell's cash state, notices and log,
 * which the fake keeps in plain members.
 */
#include "cash/shifts/history/cash_period_refresh.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

// A load the test lets finish, with an answer or a failure.
struct PendingLoad {
    // The bounds as the refresh passed them on, kept so that a test can see the period after any
    // swapping and trimming.
    std::optional<Instant> from;
    std::optional<Instant> to;
    // Stays empty until the load suspends; a filled handle is what tells finish that there is
    // something to resume.
    std::coroutine_handle<> waiting;
    bool released = false;
    std::optional<CashPeriodBundle> answer;
    std::string failure;
};

// Suspends the load until finish releases it. A load that is already released does not suspend at
// all. The shared pointer keeps the load alive while the coroutine waits.
struct ReleaseAwaiter {
    std::shared_ptr<PendingLoad> load;
    bool await_ready() const { return load->released; }
    void await_suspend(std::coroutine_handle<> handle) { load->waiting = handle; }
    void await_resume() const {}
};

class FakeCashPeriodShell final : public CashPeriodShell {
public:
    CashHistoryState cash;
    bool next = true;
    bool open = true;
    int updates = 0;
    std::vector<std::string> notices;
    std::vector<std::string> log;
    // Loads sit here in the order they were requested, so the index is the request number:
    // loads[1] belongs to the second refresh, whichever one is answered first.
    std::deque<std::shared_ptr<PendingLoad>> loads;
    int pointMapReads = 0;

    CashHistoryState& cashHistory() override { return cash; }
    bool usesNextBackend() override { return next; }
    bool isShellOpen() override { return open; }
    // Runs the change at once, so state written through it is visible as soon as the refresh
    // suspends or ends.
    void applyChange(const std::function<void()>& change) override {
        ++updates;
        change();
    }
    void showStatusNotice(const std::string& text) override { notices.push_back(text); }
    void appendDebugLog(const std::string& line) override { log.push_back(line); }
    std::optional<RentalPoint> scopedPointOfWorkspace() override { return RentalPoint{3, "Набережная", "p-3"}; }
    std::map<std::string, RentalPoint> mapRentalsToPoints() override {
        // Counts the reads, so a test can tell a reused point map from one built again.
        ++pointMapReads;
        return {{"r-1", RentalPoint{3, "Набережная", "p-3"}}};
    }
    std::optional<std::int64_t> employeeIdOfAdministrator() override { return 7; }
    QCoro::Task<CashPeriodBundle> loadCashPeriod(std::optional<std::int64_t>, std::optional<Instant> from,
                                                 std::optional<Instant> to, std::optional<RentalPoint>,
                                                 std::map<std::string, RentalPoint>) override {
        auto load = std::make_shared<PendingLoad>();
        load->from = from;
        load->to = to;
        // The load must be in the queue before the wait below, because the test can only release
        // what it finds there.
        loads.push_back(load);
        ReleaseAwaiter release{load};
        co_await release;
        // Thrown after the wait, so the failure reaches the refresh where it awaits the load, as a
        // failed request would. The answer is dereferenced without a check, so finish needs either
        // an answer or a non-empty failure text.
        if (!load->failure.empty()) throw std::runtime_error(load->failure);
        co_return *load->answer;
    }
};

// Call it once per load: the handle is not cleared, and resuming a coroutine that has ended is
// undefined. The outcome is stored before the resume because the load reads it at once, within
// this call.
void finish(const std::shared_ptr<PendingLoad>& load, std::optional<CashPeriodBundle> answer,
            std::string failure = {}) {
    load->answer = std::move(answer);
    load->failure = std::move(failure);
    load->released = true;
    if (load->waiting) load->waiting.resume();
}

// The number of incomes serves as the mark of an answer: tests tell which bundle was applied by
// its size alone, such as 4 against 9.
CashPeriodBundle bundleWith(int incomes, bool moreOperations, bool moreShifts) {
    CashPeriodBundle bundle;
    for (int i = 0; i < incomes; ++i) {
        CashIncomeRecord row;
        row.id = i + 1;
        bundle.data.incomes.push_back(row);
    }
    bundle.operations.hasMore = moreOperations;
    bundle.shifts.hasMore = moreShifts;
    return bundle;
}

// Midnight unless an hour is given, which is the form the refresh stores its days in. The fields
// must name a real local time, since the result is dereferenced unchecked.
Instant local(int year, int month, int day, int hour = 0) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, hour, 0, 0, 0});
}

TEST(CashPeriodRefresh, AFromAfterTheToLoadsAndRecordsTheSwappedDays) {
    auto shell = std::make_shared<FakeCashPeriodShell>();
    // Both bounds are reversed and carry an hour: 31 December 15:00 to 1 December 9:00 has to
    // become midnight of the 1st to midnight of the 31st.
    auto task = refreshCashScreenPeriod(shell, local(2025, 12, 31, 15), local(2025, 12, 1, 9));
    ASSERT_EQ(shell->loads.size(), 1u);
    EXPECT_EQ(*shell->loads[0]->from, local(2025, 12, 1));
    EXPECT_EQ(*shell->loads[0]->to, local(2025, 12, 31));
    // The load is still suspended here. The requested period and all three loading flags are set
    // before the answer, while the applied bounds are checked only after it.
    EXPECT_TRUE(shell->cash.loadingPeriod && shell->cash.loadingOperations && shell->cash.loadingShifts);
    EXPECT_EQ(*shell->cash.periodStart, local(2025, 12, 1));
    finish(shell->loads[0], bundleWith(2, false, false));
    testing::runTask(std::move(task));
    EXPECT_FALSE(shell->cash.loadingPeriod || shell->cash.loadingOperations || shell->cash.loadingShifts);
    EXPECT_EQ(*shell->cash.appliedStart, local(2025, 12, 1));
    EXPECT_EQ(*shell->cash.appliedEnd, local(2025, 12, 31));
    ASSERT_TRUE(shell->cash.bundle);
    EXPECT_EQ(shell->cash.bundle->incomes.size(), 2u);
    EXPECT_EQ(shell->cash.cashPointMap.size(), 1u);
    EXPECT_EQ(shell->notices, std::vector<std::string>{kCashPeriodWholePeriod});
}

TEST(CashPeriodRefresh, TheReportSaysWhetherMoreCanBeLoaded) {
    struct Case {
        bool bounded;
        bool moreOperations;
        bool moreShifts;
        std::string notice;
    };
    // More pages of either operations or shifts decide the notice first, bounded or not. Only when
    // both are complete do the bounds choose between whole history and whole period, and a start
    // without an end already counts as a period.
    for (const Case& c :
         {Case{false, true, false, kCashPeriodMorePages}, Case{true, false, true, kCashPeriodMorePages},
          Case{false, false, false, kCashPeriodWholeHistory}, Case{true, false, false, kCashPeriodWholePeriod}}) {
        auto shell = std::make_shared<FakeCashPeriodShell>();
        const std::optional<Instant> from = c.bounded ? std::optional(local(2026, 1, 1)) : std::nullopt;
        auto task = refreshCashScreenPeriod(shell, from, std::nullopt);
        finish(shell->loads.at(0), bundleWith(1, c.moreOperations, c.moreShifts));
        testing::runTask(std::move(task));
        EXPECT_EQ(shell->notices, std::vector<std::string>{c.notice});
        EXPECT_EQ(shell->cash.hasMoreOperations, c.moreOperations);
        EXPECT_EQ(shell->cash.hasMoreShifts, c.moreShifts);
    }
}

TEST(CashPeriodRefresh, AnAnswerOvertakenByANewerRequestChangesNothingButLogsItsFailure) {
    auto shell = std::make_shared<FakeCashPeriodShell>();
    auto first = refreshCashScreenPeriod(shell, local(2025, 11, 1), local(2025, 11, 30));
    // Starting the second refresh before the first is answered is what makes the first one
    // outdated; both loads are now waiting.
    auto second = refreshCashScreenPeriod(shell, local(2025, 12, 1), local(2025, 12, 31));
    ASSERT_EQ(shell->loads.size(), 2u);
    finish(shell->loads[0], std::nullopt, "сеть недоступна");
    testing::runTask(std::move(first));
    // The older failure: logged only; the newer request still loads.
    EXPECT_EQ(shell->log, std::vector<std::string>{std::string(kCashPeriodSkippedLog) + "сеть недоступна"});
    // The loading flag belongs to the newer request, so the older failure must not clear it, show
    // a notice or move the period back from December.
    EXPECT_TRUE(shell->notices.empty());
    EXPECT_TRUE(shell->cash.loadingPeriod);
    EXPECT_EQ(*shell->cash.periodStart, local(2025, 12, 1));
    finish(shell->loads[1], bundleWith(3, false, false));
    testing::runTask(std::move(second));
    EXPECT_EQ(shell->cash.bundle->incomes.size(), 3u);
    // An older success after a newer one changes nothing either.
    auto third = refreshCashScreenPeriod(shell, local(2025, 10, 1), std::nullopt);
    auto fourth = refreshCashScreenPeriod(shell, local(2025, 9, 1), std::nullopt);
    // Answered in reverse order: the fourth request gets 4 incomes, then the third gets 9. The
    // size stays 4 and the start stays 1 September.
    finish(shell->loads[3], bundleWith(4, false, false));
    testing::runTask(std::move(fourth));
    finish(shell->loads[2], bundleWith(9, false, false));
    testing::runTask(std::move(third));
    EXPECT_EQ(shell->cash.bundle->incomes.size(), 4u);
    EXPECT_EQ(*shell->cash.appliedStart, local(2025, 9, 1));
}

TEST(CashPeriodRefresh, AFailureKeepsTheEarlierDataAndBringsTheRequestedPeriodBack) {
    auto shell = std::make_shared<FakeCashPeriodShell>();
    auto first = refreshCashScreenPeriod(shell, local(2025, 12, 1), local(2025, 12, 31));
    // Reports more operations, so the later check shows that this flag survives the failure along
    // with the two incomes.
    finish(shell->loads[0], bundleWith(2, true, false));
    testing::runTask(std::move(first));
    auto failed = refreshCashScreenPeriod(shell, local(2026, 1, 1), std::nullopt);
    // The new start shows while the load runs; after the failure it returns to the 1 December of
    // the last successful load.
    EXPECT_EQ(*shell->cash.periodStart, local(2026, 1, 1));
    finish(shell->loads[1], std::nullopt, "нет связи");
    testing::runTask(std::move(failed));
    EXPECT_EQ(*shell->cash.periodStart, local(2025, 12, 1));
    EXPECT_EQ(*shell->cash.periodEnd, local(2025, 12, 31));
    EXPECT_EQ(shell->cash.bundle->incomes.size(), 2u);
    EXPECT_TRUE(shell->cash.hasMoreOperations);
    EXPECT_FALSE(shell->cash.loadingPeriod || shell->cash.loadingOperations || shell->cash.loadingShifts);
    // Looks at the last notice because the successful first load has left one as well.
    EXPECT_EQ(shell->notices.back(), std::string(kCashPeriodFailedPrefix) + "нет связи");
    EXPECT_EQ(shell->log.back(), std::string(kCashPeriodSkippedLog) + "нет связи");
    // The point map of the first load is reused.
    EXPECT_EQ(shell->pointMapReads, 1);
}

TEST(CashPeriodRefresh, OnTheLegacyBackendOnlyThePeriodIsRecorded) {
    auto shell = std::make_shared<FakeCashPeriodShell>();
    shell->next = false;
    // No load is queued here, so the task can run to its end without finish. The reversed days, 5
    // and 1 January, are still put in order and recorded as applied.
    testing::runTask(refreshCashScreenPeriod(shell, local(2026, 1, 5), local(2026, 1, 1)));
    EXPECT_TRUE(shell->loads.empty());
    EXPECT_FALSE(shell->cash.loadingPeriod || shell->cash.loadingOperations || shell->cash.loadingShifts);
    EXPECT_EQ(*shell->cash.appliedStart, local(2026, 1, 1));
    EXPECT_EQ(*shell->cash.periodEnd, local(2026, 1, 5));
    EXPECT_TRUE(shell->notices.empty());
}

TEST(CashPeriodRefresh, AnAnswerAfterTheShellClosedIsDropped) {
    auto shell = std::make_shared<FakeCashPeriodShell>();
    auto task = refreshCashScreenPeriod(shell, std::nullopt, std::nullopt);
    // Closed between the request and its answer, so the refresh has to ask again after the wait
    // and not rely on what it saw at the start.
    shell->open = false;
    finish(shell->loads[0], bundleWith(5, false, false));
    testing::runTask(std::move(task));
    EXPECT_FALSE(shell->cash.bundle);
    EXPECT_TRUE(shell->notices.empty());
}

}  // namespace
}  // namespace nurv
