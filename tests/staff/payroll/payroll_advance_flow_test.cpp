// The advance dialog's confirmation over a scripted shell and a real
// database: busy, rights and limit refusals, the super-administrator's
// reason, a card advance left pending offline and a confirmed cash advance
// whose intent is cleared.

#include "staff/payroll/payroll_advance_flow.h"

#include "cash/shifts/intents/cash_command_intent.h"
#include "core/base/errors.h"
#include "core/errors/errors_http.h"
#include "core/errors/state_refusal_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "payroll/payroll_fixtures.h"
#include "payroll/payroll_store_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

// Drives checkAdvanceRequest, the step behind the advance dialog's confirmation, through a shell
// whose answers the tests set. A test sets the shell's public fields, runs one request to its end
// with runTask, then reads what the shell collected: notices, debug lines, prompts, and the ids
// sent for sync and for clearing. Staging goes through stagePayrollAdvanceCommand into the
// fixture's store, so the rows read afterwards come from the program's own code. The shell keeps a
// reference to that store, so it is built after the base set-up and destroyed before the base
// tear-down.
class ScriptedAdvanceShell : public PayrollAdvanceShell {
public:
    ScriptedAdvanceShell(BusinessOperationStore& store, const LoginRecord& signedIn, Instant at)
        : store_(store), login_(signedIn), now_(at) {}
    bool mounted() override { return true; }
    bool guardedActionRunning() override { return busy; }
    bool nextBackend() override { return true; }
    bool canPaySalaryFromCash() override { return rights; }
    bool mayCreateInSection(const std::string&) override { return rights; }
    bool pointInScope(const RentalPoint&) override { return true; }
    bool superAdministrator() override { return superAdmin; }
    const LoginRecord* login() override { return &login_; }
    std::optional<EmployeeRecord> employeeOfCurrentUser() override { return std::nullopt; }
    void postStatus(const std::string& text) override { notices.push_back(text); }
    std::string statusText() override { return notices.empty() ? std::string() : notices.back(); }
    void appendDebugLog(const std::string& line) override { debug.push_back(line); }
    // The confirmation's refusal while offline.
    std::string offlineRefusal = "Сервер ещё не подтвердил операцию и авторитетный остаток кассы.";
    Instant now() override { return now_; }
    QCoro::Task<bool> settlePendingCashCommands(RentalPoint) override { co_return true; }
    QCoro::Task<PayrollCalculation> loadPayrollCalculation(std::string, std::string month) override {
        // The body contains co_return, so this throw is held in the task and comes out where the
        // caller awaits it, as a failed request would.
        if (!calculation) throw HttpSocketError("refused");
        PayrollCalculation answer = *calculation;
        // The asked month replaces the fixture's, so the answer names the month the flow wants
        // even if the two differ.
        answer.payroll_period = month;
        co_return answer;
    }
    QCoro::Task<std::optional<std::string>> askAdvanceOverrideReason(std::string prompt) override {
        // Kept before the answer is given, so a test can tell a prompt left without a reason from
        // no prompt at all.
        prompts.push_back(prompt);
        std::optional<std::string> answer = reason;
        co_return answer;
    }
    // An exception leaving the body ends here as a notice and does not reach the awaiting caller,
    // so a test finds its text in notices.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> body) override {
        try {
            co_await body();
        } catch (const std::exception& error) {
            notices.push_back(error.what());
        }
    }
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerState(RentalPoint) override {
        CashDrawerSnapshot answer = drawer;
        co_return answer;
    }
    StagedCashCommand stageAdvance(PayrollAdvanceStagingInput input) override {
        return stagePayrollAdvanceCommand(store_, input);
    }
    QCoro::Task<void> syncCashOperationAndDrawer(RentalPoint, std::string operationId) override {
        // Noted before the offline check, so synced lists attempts, failed ones included.
        synced.push_back(operationId);
        if (!online) throw StateError(offlineRefusal);
        // The server applied it: the intent becomes settled.
        store_.entityCache().runEntityCacheTransaction([&](SqliteDatabase& db) {
            // json_set changes the status inside the stored payload and leaves its other fields,
            // so the override reason can still be read after the sync.
            db.execute(
                "UPDATE next_entity_cache SET "
                "payload_json = json_set(payload_json, "
                "'$.status', 'applied') "
                "WHERE entity_type = "
                "'business_operations' AND entity_id = ?",
                {operationId});
        });
        co_return;
    }
    // Answers from the script and does not look at the row updated by the sync, so a test can have
    // the server apply an operation while the flow hears that it is not settled.
    bool isCashCommandSettled(const std::string&) override { return settled.value_or(online); }
    QCoro::Task<void> clearSettledCashCommandIntent(std::string operationId) override {
        // Notes the id and deletes nothing, which is why a test can still read the operation's row
        // after the flow has cleared it.
        cleared.push_back(operationId);
        co_return;
    }
    void queueLegacyAdvanceExpense(const PayrollAdvanceRequest&, const std::string&) override {}
    void bumpWorkspaceRefreshGeneration() override {}
    void selectCashSection() override {}
    QCoro::Task<void> reloadWorkspaceData() override { co_return; }

    bool busy = false, rights = true, superAdmin = false, online = true;
    std::optional<PayrollCalculation> calculation;
    std::optional<std::string> reason;
    std::optional<bool> settled;  // none: as online
    CashDrawerSnapshot drawer;
    std::vector<std::string> notices, debug, prompts, synced, cleared;

private:
    BusinessOperationStore& store_;
    LoginRecord login_;
    Instant now_;
};

class PayrollAdvanceFlowTest : public testing::PayrollStoreTest {
protected:
    void SetUp() override {
        PayrollStoreTest::SetUp();
        shell = std::make_unique<ScriptedAdvanceShell>(*operations, login, clock.now());
        shell->drawer = drawer(5000);
        // The 2000 given here is the sum due; the refusal test goes over it by one kopeck.
        shell->calculation =
            parsePayrollCalculation(testing::calculationJson(testing::kPayrollRecipient, "2026-10", 2000), clock.now());
    }
    void TearDown() override {
        shell.reset();
        PayrollStoreTest::TearDown();
    }
    PayrollAdvanceRequest request(double amount, const std::string& payment = "Наличные") {
        return PayrollAdvanceRequest{clock.now().toLocal(), recipient, payment, point, Money::fromRoubles(amount)};
    }
    std::int64_t advances() {
        return count(
            "SELECT COUNT(*) FROM next_entity_cache "
            "WHERE entity_type = 'payroll_advances'");
    }
    std::unique_ptr<ScriptedAdvanceShell> shell;
};

TEST_F(PayrollAdvanceFlowTest, RefusalsRecordNothing) {
    shell->busy = true;
    EXPECT_FALSE(testing::runTask(checkAdvanceRequest(shell.get(), request(1500))));
    EXPECT_EQ(shell->notices.back(),
              "Программа занята: идёт синхронизация или "
              "другая операция. Подождите пару секунд и "
              "нажмите «Взять "
              "аванс» ещё раз.");
    shell->busy = false;
    EXPECT_FALSE(testing::runTask(checkAdvanceRequest(shell.get(), request(2000.01))));
    // rfind with position 0 can match at the very start alone, so this checks how the notice opens
    // and leaves the rest of its text free.
    EXPECT_EQ(shell->notices.back().rfind("Аванс не выдан. Аванс больше суммы «К "
                                          "выплате»",
                                          0),
              0U);
    // Without a calculation the load throws, and even 100, far below the earlier limit, is
    // refused: an unknown limit does not count as no limit.
    shell->calculation.reset();
    EXPECT_FALSE(testing::runTask(checkAdvanceRequest(shell.get(), request(100))));
    EXPECT_EQ(shell->debug.back(),
              "payroll_advance:limit_unavailable "
              "error=refused");
    EXPECT_EQ(shell->notices.back().rfind("Аванс выдаётся только при связи с сервером", 0), 0U);
    // The calculation is still absent here, so a notice about the amount and not about the
    // connection shows that the limit was not asked for.
    EXPECT_FALSE(testing::runTask(checkAdvanceRequest(shell.get(), request(0))));
    EXPECT_EQ(shell->notices.back(), "Укажите сумму аванса") << "0 skips the limit and is refused by the "
                                                                "recording";
    EXPECT_EQ(advances(), 0);
}

TEST_F(PayrollAdvanceFlowTest, ASuperAdministratorGoesBeyondTheLimitOnlyWithAReason) {
    shell->superAdmin = true;
    // 500 is below the 2000 due, so it is the payable flag alone that puts this request beyond the
    // limit.
    shell->calculation->payable = false;
    EXPECT_FALSE(testing::runTask(checkAdvanceRequest(shell.get(), request(500))));
    ASSERT_EQ(shell->prompts.size(), 1U);
    EXPECT_EQ(shell->notices.back(),
              "Аванс не выдан: причина превышения «К "
              "выплате» не указана.");
    shell->reason = "сезонная премия";
    EXPECT_TRUE(testing::runTask(checkAdvanceRequest(shell.get(), request(500))));
    // One id after two requests: the one refused for want of a reason did not get as far as the
    // sync.
    ASSERT_EQ(shell->synced.size(), 1U);
    EXPECT_EQ(row("business_operations", shell->synced[0])->at("limit_override_reason"), "сезонная премия");
    EXPECT_EQ(shell->cleared, shell->synced) << "the confirmed intent is cleared";
    EXPECT_EQ(shell->notices.back(), "Аванс создан: Сидоров Пётр (500\u00a0₽)");
}

TEST_F(PayrollAdvanceFlowTest, OfflineACardAdvanceStaysRecordedUnderItsNumber) {
    // settled stays empty, so being offline makes the sync throw and also makes the operation
    // count as unsettled.
    shell->online = false;
    // True although the sync failed: the advance is already stored and will be sent again under
    // the same number, so the call reports success.
    EXPECT_TRUE(testing::runTask(checkAdvanceRequest(shell.get(), request(1500, "Карта"))));
    EXPECT_EQ(advances(), 1);
    EXPECT_TRUE(shell->cleared.empty());
    EXPECT_EQ(shell->notices.back(),
              "Аванс Сидоров Пётр (1\u00a0500\u00a0₽) "
              "сохранён на этом компьютере. Повтор "
              "будет отправлен с "
              "тем "
              "же "
              "номером; новый аванс создавать не нужно. "
              "Сервер ещё не подтвердил операцию и "
              "авторитетный остаток "
              "кассы.");
    // A second confirmation of the dialog is a second advance under a new id;
    // the point's unsettled first one stops it.
    EXPECT_FALSE(testing::runTask(checkAdvanceRequest(shell.get(), request(100, "Карта"))));
    EXPECT_EQ(advances(), 1);
}

// The program's own English refusal of the confirmation reads as the general
// sentence; its text goes to the debug log.
TEST_F(PayrollAdvanceFlowTest, AnEnglishRefusalOfTheConfirmationIsToldInRussianAndLogged) {
    shell->online = false;
    shell->offlineRefusal = "drawer snapshot cursor missing";
    EXPECT_TRUE(testing::runTask(checkAdvanceRequest(shell.get(), request(1500, "Карта"))));
    EXPECT_EQ(advances(), 1);
    // The expected sentence comes from personRefusalShown itself, so the test follows any later
    // change of its wording.
    const std::string sentence = personRefusalShown(StateError("drawer snapshot cursor missing"), "unused", nullptr);
    const std::string notice = shell->notices.back();
    EXPECT_EQ(notice.substr(notice.size() - sentence.size()), sentence);
    EXPECT_EQ(notice.find("cursor"), std::string::npos);
    EXPECT_NE(std::find(shell->debug.begin(), shell->debug.end(),
                        "payroll_advance:confirmation_failed drawer snapshot cursor missing"),
              shell->debug.end());
}

TEST_F(PayrollAdvanceFlowTest, AnAdvanceAcceptedButNotYetSettledHereIsReportedAsRecorded) {
    // The shell is online, so the sync succeeds and marks the row applied, while the settled
    // question gets a no: the state between acceptance and confirmation.
    shell->settled = false;
    EXPECT_TRUE(testing::runTask(checkAdvanceRequest(shell.get(), request(1500))));
    EXPECT_EQ(advances(), 1);
    EXPECT_EQ(shell->synced.size(), 1u);
    // As in the offline case, the intent is not cleared while its operation is unsettled.
    EXPECT_TRUE(shell->cleared.empty());
    EXPECT_EQ(shell->notices.back(), "Сервер принял аванс, но ещё не вернул подтверждённую финансовую операцию.");
}

}  // namespace
}  // namespace nurv
