// The payroll screen's month load over a scripted snapshot loader: the
// coverage check, the earlier months, their failure text, September 2026
// and a screen that is gone.

#include "staff/payroll/payroll_month_load.h"

#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "payroll/payroll_fixtures.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using Answers = std::map<std::string, Json>;

// A free coroutine that takes its arguments by value: its frame then owns both shared pointers and
// the month. Were the loader lambda itself the coroutine, its captures would live in the lambda
// and not in the frame.
QCoro::Task<PayrollCalculationsSnapshot> answerOf(std::shared_ptr<Answers> answers,
                                                  std::shared_ptr<std::vector<std::string>> asked, std::string month) {
    // Recorded before the lookup, so a month that is refused also counts as asked. A month without
    // an answer then fails as a broken connection does.
    asked->push_back(month);
    const auto found = answers->find(month);
    if (found == answers->end()) throw HttpSocketError("refused");
    PayrollCalculationsSnapshot snapshot = parsePayrollSnapshot(found->second, Instant());
    co_return snapshot;
}

class PayrollMonthLoadTest : public ::testing::Test {
protected:
    // Each call gives a new load over the same state, so a second load in a test starts from what
    // the first one left.
    PayrollMonthLoad load() {
        PayrollMonthLoad l;
        l.state = &state;
        auto a = answers;
        auto q = asked;
        l.snapshotLoader = [a, q](std::string month, bool) { return answerOf(a, q, std::move(month)); };
        // This and the next callback read the fixture when they are called, so a test can change
        // device or shown between loads.
        l.deviceEmployeeServerIds = [this] { return device; };
        l.screenShown = [this] { return shown; };
        return l;
    }
    // The first day of the month; the fields must form a real date, since the optional is taken
    // without a check.
    void month(int year, int month) { state.month = *Instant::fromLocalFields(CalendarFields{year, month, 1}); }
    PayrollScreenState state;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> device{"a-1", "b-2"};
    bool shown = true;
};

TEST_F(PayrollMonthLoadTest, TheMonthAndItsEarlierMonthsAreLoadedNewestFirst) {
    for (const char* m : {"2026-11", "2026-10", "2026-09"}) (*answers)[m] = testing::snapshotJson(m, {"a-1", "b-2"});
    month(2026, 11);
    testing::runTask(loadPayrollMonth(load()));
    // The earlier months are checked as well, so whatever the load left pending runs first.
    testing::spinPending();
    ASSERT_TRUE(state.serverSnapshot);
    EXPECT_FALSE(state.snapshotRefreshing);
    // The walk back ends at September 2026: August is not asked for. The chosen month goes to
    // serverSnapshot, which leaves two earlier snapshots.
    EXPECT_EQ(*asked, (std::vector<std::string>{"2026-11", "2026-10", "2026-09"}));
    EXPECT_EQ(state.earlierDebtsMonthKey, "2026-11");
    ASSERT_EQ(state.earlierSnapshots.size(), 2U);
    EXPECT_EQ(state.earlierSnapshots[0].payroll_period, "2026-10");
    EXPECT_EQ(state.requestGeneration, 1);
}

// November has an answer and October has none, so the chosen month loads and the walk back fails.
// That failure has its own text and leaves the chosen month's snapshot in place.
TEST_F(PayrollMonthLoadTest, FailuresSetTheirTexts) {
    (*answers)["2026-11"] = testing::snapshotJson("2026-11", {"a-1", "b-2"});
    month(2026, 11);
    testing::runTask(loadPayrollMonth(load()));
    testing::spinPending();
    EXPECT_TRUE(state.serverSnapshot);
    EXPECT_TRUE(state.earlierSnapshots.empty());
    EXPECT_EQ(state.earlierDebtsError,
              "Долг прошлых месяцев не загружен, суммы показаны только за выбранный месяц. Нет связи с сервером и нет "
              "проверенного снимка за этот месяц.");

    // An employee without a server id makes three on the device against two in the snapshot, so
    // the coverage check refuses the new answer.
    device = {"a-1", "b-2", ""};
    testing::runTask(loadPayrollMonth(load()));
    EXPECT_EQ(state.snapshotError, "Список сотрудников на устройстве не совпадает с полным серверным расчётом.");
    EXPECT_TRUE(state.serverSnapshot) << "the snapshot shown before stays";
}

TEST_F(PayrollMonthLoadTest, SeptemberHasNoEarlierMonthsAndAGoneScreenChangesNothing) {
    (*answers)["2026-09"] = testing::snapshotJson("2026-09", {"a-1", "b-2"});
    month(2026, 9);
    testing::runTask(loadPayrollMonth(load()));
    testing::spinPending();
    EXPECT_EQ(*asked, std::vector<std::string>{"2026-09"});
    // The key is set though there was nothing to load, which marks the debts of this month as
    // settled.
    EXPECT_EQ(state.earlierDebtsMonthKey, "2026-09");
    EXPECT_FALSE(state.earlierDebtsLoading);

    PayrollScreenState before = state;
    shown = false;
    // With no answers left a request would throw, so an error written for the gone screen would
    // show up as a changed snapshotError.
    answers->clear();
    testing::runTask(loadPayrollMonth(load()));
    EXPECT_EQ(state.snapshotError, before.snapshotError);
    EXPECT_TRUE(state.serverSnapshot);
}

}  // namespace
}  // namespace nurv
