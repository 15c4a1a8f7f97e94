// The salary payout flow over a scripted shell and a real database: debts of
// earlier months first, the check dialog when the amounts differ or a
// calculation came from the cache, blocked and unreadable months, the
// notices, the confirmation order and the legacy expense rows.

#include "staff/payroll/salary_payout_flow.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "payroll/payroll_fixtures.h"
#include "payroll/payroll_store_fixture.h"
#include "payroll/scripted_payout_shell.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::ScriptedPayoutShell;

class SalaryPayoutFlowTest : public testing::PayrollStoreTest {
protected:
    void SetUp() override {
        PayrollStoreTest::SetUp();
        shell = std::make_unique<ScriptedPayoutShell>(*operations, login);
        shell->choice = SalaryPayoutChoice{point, Money::fromRoubles(3000), Money::fromRoubles(2000)};
    }
    void TearDown() override {
        shell.reset();
        PayrollStoreTest::TearDown();
    }
    void calculation(const std::string& month, double remaining) {
        shell->calculations[month] = parsePayrollCalculation(
            testing::calculationJson(testing::kPayrollRecipient, month, remaining, std::max(remaining, 5000.0)),
            clock.now());
    }
    Instant october() const { return *Instant::parseIso8601("2026-10-15T12:00:00"); }
    std::unique_ptr<ScriptedPayoutShell> shell;
};

TEST_F(SalaryPayoutFlowTest, DebtsArePaidFirstAndEachMonthIsConfirmedOldestFirst) {
    calculation("2026-09", 4000);
    calculation("2026-10", 5000);
    testing::runTask(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(900000), october()));
    EXPECT_TRUE(shell->checks.empty()) << "the amounts agree and nothing came from "
                                          "the cache";
    EXPECT_EQ(shell->offeredAmounts, std::vector<double>{9000});
    ASSERT_EQ(shell->notes.size(), 3U);
    EXPECT_EQ(shell->notes[0], "Долг за сентябрь 2026: 4\u00a0000\u00a0₽");
    EXPECT_EQ(shell->notes[2], "Сначала гасится долг прошлых месяцев.");
    ASSERT_EQ(shell->confirmed.size(), 2U);
    EXPECT_EQ(row("business_operations", shell->confirmed[0])->at("payroll_period"), "2026-09");
    EXPECT_EQ(row("business_operations", shell->confirmed[1])->at("payroll_period"), "2026-10");
    EXPECT_EQ(row("business_operations", shell->confirmed[1])->at("payment_method"), "card");
    ASSERT_FALSE(shell->notices.empty());
    EXPECT_EQ(shell->notices.back(),
              "Выплата Сидоров Пётр (5\u00a0000\u00a0₽, "
              "из неё долг прошлых месяцев "
              "4\u00a0000\u00a0₽) "
              "поставлена "
              "в "
              "атомарную очередь и появится в расходах "
              "как аванс");

    // A second payout of the still pending month is refused and records nothing.
    const std::string state = fileState();
    shell->confirmed.clear();
    testing::runTask(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(900000), october()));
    EXPECT_EQ(shell->notices.back(),
              "Выплата этому сотруднику за выбранный "
              "месяц уже ожидает синхронизации.");
    EXPECT_EQ(fileState(), state);
    EXPECT_TRUE(shell->confirmed.empty());
}

TEST_F(SalaryPayoutFlowTest, ACachedCalculationAlwaysAsksAndIsSavedOffline) {
    calculation("2026-09", 0);
    calculation("2026-10", 5000);
    shell->calculations["2026-10"].fromCache = true;
    shell->choice = SalaryPayoutChoice{point, Money::fromRoubles(5000), Money::fromRoubles(0)};
    testing::runTask(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(500000), october()));
    ASSERT_EQ(shell->checks.size(), 1U);
    EXPECT_TRUE(shell->checks[0].fromCache);
    EXPECT_FALSE(shell->checks[0].amountsDiffer);
    EXPECT_EQ(shell->notices.back(),
              "Выплата Сидоров Пётр (5\u00a0000\u00a0₽) "
              "сохранена офлайн и ждёт "
              "проверки "
              "сервером");

    shell->checkAnswer = false;
    shell->calculations["2026-10"].fromCache = false;
    testing::runTask(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(400000), october()));
    EXPECT_EQ(shell->checks.size(), 2U) << "the amounts differ by 0.01 or more";
    EXPECT_EQ(shell->notices.back(), "Выплата зарплаты отменена");
}

TEST_F(SalaryPayoutFlowTest, BlockedAndUnreadableEarlierMonths) {
    calculation("2026-09", 700);
    calculation("2026-10", 5000);
    shell->calculations["2026-09"].payable = false;
    shell->choice = SalaryPayoutChoice{point, Money::fromRoubles(5000), Money::fromRoubles(0)};
    testing::runTask(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(500000), october()));
    ASSERT_EQ(shell->notes.size(), 1U);
    EXPECT_EQ(shell->notes[0],
              "Долг за сентябрь 2026 (700\u00a0₽) не "
              "включён: сервер заблокировал "
              "расчёт "
              "этого "
              "месяца.");
    EXPECT_EQ(shell->confirmed.size(), 1U);

    TearDown();
    SetUp();
    calculation("2026-10", 5000);
    testing::runTask(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(500000), october()));
    ASSERT_FALSE(shell->notices.empty());
    EXPECT_EQ(shell->notices.back().rfind("Не удалось проверить долг за сентябрь 2026: ", 0), 0U)
        << shell->notices.back();
    EXPECT_TRUE(shell->confirmed.empty());
}

TEST_F(SalaryPayoutFlowTest, TheLegacyBackendQueuesOneExpensePerMethod) {
    shell->next = false;
    shell->choice = SalaryPayoutChoice{point, Money::fromRoubles(500), Money::fromRoubles(0)};
    testing::runTask(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(50000), october()));
    EXPECT_EQ(shell->legacy, std::vector<std::string>{"Наличные 500 2026-10-15"});
    EXPECT_EQ(shell->notices.back(), "Зарплата выплачена: Сидоров Пётр (500\u00a0₽)");
    testing::runTask(startSalaryPayout(shell.get(), recipient, Money::fromKopecks(0), october()));
    EXPECT_EQ(shell->notices.back(), "Нет суммы к выплате (с учётом авансов)");
}

}  // namespace
}  // namespace nurv
