/*
 * Runs the repair actions (issue, status change, prepayment, cancellation, register refund and
 * warranty claim) to their end with the test fixture itself as their shell. A test sets the
 * answers of the dialogs and of the register in the fixture's fields, runs one action, and then
 * reads the stored rows together with the recorded errors, notices, calls, log lines and register
 * requests. The repair exists twice, as a stored row and as the record the screen holds, and a
 * test that moves one on has to bring the other along, the revision above all. Where one test
 * plays several scenarios, it sets the fixture up anew between them.
 */
#include "core/errors/errors_operations.h"
#include "core/errors/state_refusal_text.h"
#include "fake_repair_shell.h"
#include "repairs/operations/issue/repair_issue_command.h"
#include "repairs/screens/actions/audited_repair_shell.h"
#include "repairs/screens/actions/repair_issue_actions.h"
#include "repairs/screens/actions/repair_money_actions.h"
#include "repairs/screens/actions/repair_status_actions.h"
#include "repairs/screens/actions/repair_warranty_actions.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv::testing {
namespace {

constexpr const char* kEarlierIssue = "5a000000-0000-4000-8000-0000000000f1";

// A ready repair of 1500 (one service), nothing paid.
class RepairIssueActionTest : public RepairActionsTest {
protected:
    // The stored rows and the record describe the same repair: status ready, revision 2, and a
    // price of 150000 kopecks for the 1500 roubles of the single service row.
    void SetUp() override {
        RepairActionsTest::SetUp();
        seedRepair(Json::object());
        seedRow(
            "repair_services", kLineA,
            Json::object(
                {{"id", kLineA}, {"repair_id", kRepairId}, {"service_id", kServiceA}, {"qty", 1}, {"price", 1500}}));
        // The record is filled field by field, so a second SetUp leaves the other fields, such as
        // paid_amount and payment_status, as a test last set them.
        repair.local_repair_id = kRepairId;
        repair.revision = 2;
        repair.price = Money::fromKopecks(150000);
        repair.status = "ready";
        repair.client_name = "Иван Петров";
        repair.bike_name = "Stels";
        kassa.binding = KassaBinding{"kassa-1"};
    }
    // The changes are laid over the default payload key by key, so a test names only what differs.
    // The default revision equals the record's; a row seeded with another one would make the issue
    // conflict.
    void seedRepair(const Json& changes, std::int64_t revision = 2) {
        Json payload = Json::object({{"id", kRepairId},
                                     {"status", "ready"},
                                     {"point_id", kRepairPoint},
                                     {"client_id", kRepairClient},
                                     {"total_amount", 1500},
                                     {"paid_amount", 0},
                                     {"payment_status", "unpaid"}});
        for (const auto& [key, value] : changes.items()) payload[key] = value;
        seedRow("repairs", kRepairId, payload, revision);
    }
    // Runs the whole issue before it returns, so callers may check the store and the recorded
    // calls at once. The label is the payment method as the staff see it; a split divides the sum
    // among several.
    void issue(const std::string& label, std::optional<RepairPaymentSplit> split = std::nullopt) {
        runTask(issueRepair(this, repair, std::nullopt, label, std::move(split)));
    }
    // Reads the status from the stored payload, not from the record in memory. The query does not
    // filter by id, so it speaks for this repair only while it is the one stored.
    std::string repairStatus() {
        return query(
            "SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_type = "
            "'repairs'");
    }
    RepairRecord repair;
};

// Mended: each audited run carries its own applied marker through its own
// view of the shell, so a run that overlaps another on the event loop
// cannot mark it (the shell used to hold one marker for whichever run set
// it last). The recovery flag stays one flag of the shell.
TEST_F(RepairIssueActionTest, OverlappingAuditedRunsMarkOnlyTheirOwnMarker) {
    // Both views wrap the same shell and differ in their marker. Only issuingRun is used for the
    // issue, so a marker kept in the shared shell would show up as a mark on the waiting run too.
    ProtectedActionAppliedMarker waiting;
    ProtectedActionAppliedMarker issuing;
    AuditedRepairShell waitingRun(*this, &waiting);
    AuditedRepairShell issuingRun(*this, &issuing);
    runTask(issueRepair(&issuingRun, repair, std::nullopt, "Карта", std::nullopt));
    EXPECT_EQ(repairStatus(), "issued");
    EXPECT_TRUE(issuing.applied());
    EXPECT_FALSE(waiting.applied());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "applied"), 1);

    // The flag is returned by reference. Set through one view, it must be seen by the shell and by
    // the other view, so that a recovery opened in one run is known to the rest.
    waitingRun.repairIssueRecoveryOpen() = true;
    EXPECT_TRUE(repairIssueRecoveryOpen());
    EXPECT_TRUE(issuingRun.repairIssueRecoveryOpen());
    repairIssueRecoveryOpen() = false;
}

// The order is what counts here: the terminal takes the money first, and the issue is written
// after that.
TEST_F(RepairIssueActionTest, ACardIssueIsPaidAtTheTerminalBeforeItIsStored) {
    issue("Карта");
    ASSERT_EQ(kassa.cardPayments.size(), 1u);
    EXPECT_EQ(kassa.cardPayments[0].amount, Money::fromRoubles(1500));
    EXPECT_EQ(kassa.cardPayments[0].subjectId, kRepairId);
    EXPECT_EQ(kassa.cardPayments[0].title, "Оплата ремонта картой");
    // The fake register notes how many operations were stored at the moment of the card payment.
    // Zero shows that nothing had been written yet, so a declined card would leave nothing to
    // undo.
    EXPECT_EQ(kassa.operationsStoredAtCardPayment, std::vector<int>{0});
    EXPECT_EQ(repairStatus(), "issued");
    EXPECT_EQ(kassa.shown, std::vector<std::string>{"terminal-op-1"});
    EXPECT_TRUE(kassa.cashReceipts.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(notices.back(), "Выдача ремонта сохранена и поставлена в очередь");
    // The intent is acknowledged after a drawn frame.
    EXPECT_EQ(calls.back(), "frame");
    // No intent is left behind, otherwise the next issue would open the recovery instead of
    // issuing.
    EXPECT_EQ(query("SELECT count(*) FROM app_meta WHERE key LIKE 'repair_issue_intent:%'"), "0");
    EXPECT_FALSE(selected.has_value());
}

// One row for each way of paying: what the register is asked for, in roubles, and what becomes of
// the repair.
TEST_F(RepairIssueActionTest, RegisterStepsOfTheIssue) {
    struct Case {
        const char* name;
        std::string label;
        std::optional<RepairPaymentSplit> split;
        bool binding;
        // No value means the card was declined. A value, even an empty one, lets the issue go on.
        std::optional<std::string> cardAnswer;
        std::vector<double> card, cash;
        const char* status;
        std::string error;
    };
    // In the split row 500 by card and 1000 in cash make up the 1500 of the repair; the zero
    // transfer asks the register for nothing, and the split decides although the label says cash.
    // Cash without a bound register is still issued, only without a receipt. A transfer asks for
    // neither a card payment nor a receipt.
    const Case cases[] = {
        {"declined card",
         "Карта",
         std::nullopt,
         true,
         std::nullopt,
         {1500},
         {},
         "ready",
         "Оплата картой не прошла — ремонт не выдан."},
        {"cash with a register", "Наличные", std::nullopt, true, "x", {}, {1500}, "issued", ""},
        {"cash without a register", "Наличные", std::nullopt, false, "x", {}, {}, "issued", ""},
        {"card paid outside", "Карта", std::nullopt, true, std::string(), {1500}, {}, "issued", ""},
        {"split",
         "Наличные",
         RepairPaymentSplit{{"card", Money::fromKopecks(50000)},
                            {"cash", Money::fromKopecks(100000)},
                            {"transfer", Money::fromKopecks(0)}},
         true,
         "x",
         {500},
         {1000},
         "issued",
         ""},
        {"transfer", "Перевод", std::nullopt, true, "x", {}, {}, "issued", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh store and empty records, since a repair issued by the previous
        // row could not be issued again. The binding is changed after SetUp because SetUp sets one
        // itself.
        TearDown();
        SetUp();
        kassa.binding = c.binding ? std::optional<KassaBinding>(KassaBinding{"kassa-1"}) : std::nullopt;
        kassa.cardAnswer = c.cardAnswer;
        const std::string before = dump();
        issue(c.label, c.split);
        std::vector<double> card, cash;
        for (const auto& request : kassa.cardPayments) card.push_back(request.amount.roubles());
        for (const auto& request : kassa.cashReceipts) cash.push_back(request.amount.roubles());
        EXPECT_EQ(card, c.card);
        EXPECT_EQ(cash, c.cash);
        EXPECT_EQ(repairStatus(), c.status);
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], std::make_pair(std::string("Ремонт не выдан"), c.error));
            // Comparing the whole dump shows that a declined card leaves neither an operation nor
            // an intent behind.
            EXPECT_EQ(dump(), before);
        }
    }
}

TEST_F(RepairIssueActionTest, ARefusedIssueGivesTheCardPaymentBack) {
    repair.revision = 1;  // the repair changed since the screen read it
    issue("Карта");
    // The card was charged before the store found revision 2 where the record says 1. The payment
    // is therefore reversed by its terminal operation, or the client would have paid for a repair
    // that was not issued.
    EXPECT_EQ(kassa.reversals, std::vector<std::optional<std::string>>{std::string("terminal-op-1")});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].second, RepairIssueRevisionConflict().what());
    EXPECT_EQ(repairStatus(), "ready");
}

TEST_F(RepairIssueActionTest, AFailedReloadAfterTheIssueOnlySoftensTheNotice) {
    // The reload fails after the issue is stored. Shown as an error it would read as a refused
    // issue and invite a second one, so it only changes the notice and goes to the log.
    reloadFails = true;
    issue("Наличные");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(repairStatus(), "issued");
    EXPECT_EQ(notices.back(), "Выдача ремонта сохранена. Обновление данных повторится позже.");
    EXPECT_EQ(logLines.back(), "repair_issue:post_commit_refresh error=сервер недоступен");
}

TEST_F(RepairIssueActionTest, AnUnacknowledgedIssueShowsTheRecoveryInstead) {
    // An intent is a row whose key ends in the operation's id. This one stands for an earlier
    // issue whose result nobody has confirmed.
    db().execute("INSERT INTO app_meta (key, value) VALUES (?, ?)",
                 {std::string("repair_issue_intent:") + kEarlierIssue,
                  Json::object({{"operation_id", kEarlierIssue}, {"repair_id", kRepairId}}).dump()});
    // Decoys for the lookup by prefix. In SQLite, LIKE ignores the case of ASCII letters and takes
    // an underscore for any character, so a plain LIKE would match both keys. Only the real intent
    // may be shown.
    db().execute(
        "INSERT INTO app_meta (key, value) VALUES ('REPAIR_ISSUE_INTENT:x', '{}'), "
        "('repair-issue-intent:y', '{}')");
    // Going to the history issues nothing and leaves the intent in place, so the next attempt
    // meets it again.
    recoveryAnswer = SavedOperationAnswer::history;
    issue("Наличные");
    EXPECT_EQ(repairStatus(), "ready");
    ASSERT_EQ(shownIntents.size(), 1u);
    EXPECT_EQ(shownIntents[0].summary, "Предыдущая выдача ремонта");
    EXPECT_EQ(calls.back(), "history");
    // The flag has to be lowered once the recovery closes, since it is shared by the runs of this
    // shell.
    EXPECT_FALSE(repairIssueRecoveryOpen());

    // Acknowledging removes the old intent but does not issue either: the repair stays ready, and
    // only the third attempt, with no intent in the way, goes through.
    recoveryAnswer = SavedOperationAnswer::acknowledge;
    issue("Наличные");
    EXPECT_EQ(repairStatus(), "ready");
    EXPECT_EQ(notices.back(), "Просмотр предыдущей выдачи подтверждён. Для новой выдачи нажмите «Выдать» ещё раз.");
    issue("Наличные");
    EXPECT_EQ(repairStatus(), "issued");
}

TEST_F(RepairIssueActionTest, AnIdentityThatCannotBeBuiltIsShownUnderTheIssueTitle) {
    // Not a UUID, so the operation's identity cannot be built and the action stops before anything
    // is stored. The fault must reach the screen as an error and not leave the action as an
    // exception.
    repair.local_repair_id = "repair-7";
    EXPECT_NO_THROW(issue("Наличные"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Ремонт не выдан");
    // The program's own English fault reads as the general sentence; the log
    // keeps its text.
    EXPECT_EQ(errors[0].second, stateRefusalForPerson(ArgumentError("x"), "x"));
    ASSERT_FALSE(logLines.empty());
    // A search that may match only at position 0 is a test for the prefix; the rest of the line is
    // the fault's own text, checked below.
    EXPECT_EQ(logLines.back().rfind("repair_issue:identity failed: ", 0), 0u) << logLines.back();
    EXPECT_NE(logLines.back().find("repairId: Expected UUID"), std::string::npos) << logLines.back();
    EXPECT_EQ(repairStatus(), "ready");
}

// The debt is repaid only after the issue is stored, so its failure cannot take the issue back.
// The four parts follow a failed repayment, the same with an English refusal, a declined dialog,
// and payment from the balance.
TEST_F(RepairIssueActionTest, AFailedDebtRepaymentIsToldAsSuchAfterTheStoredIssue) {
    ClientRecord debtor;
    debtor.local_client_id = kRepairClient;
    debtor.debt_balance = Money::fromRoubles(300);
    client = debtor;
    debtFailure = "нет связи";
    issue("Наличные");
    EXPECT_EQ(repairStatus(), "issued");
    ASSERT_EQ(debtPayments.size(), 1u);
    // The whole debt is asked for, 300 roubles as 30000 kopecks, apart from the repair's own 1500.
    EXPECT_EQ(debtPayments[0].amount, Money::fromKopecks(30000));
    EXPECT_EQ(notices.back(), "Выдача ремонта сохранена и поставлена в очередь");
    // The issue counts as acknowledged even though the debt failed; an intent left here would
    // block the next issue with a recovery.
    EXPECT_EQ(query("SELECT count(*) FROM app_meta WHERE key LIKE 'repair_issue_intent:%'"), "0");
    // Told under a title that says the repair went out, not "Ремонт не выдан".
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(std::string("Ремонт выдан, долг клиента не погашен"),
                                        std::string("Погашение долга клиента не записано: нет связи")));
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "repair_issue:debt_payment failed: нет связи"), 1);

    // The program's own English refusal reads as a Russian sentence; the log keeps it.
    TearDown();
    // Starts the next part with a ready repair and no earlier errors. The client with the debt is
    // set again after each such restart.
    SetUp();
    client = debtor;
    debtFailure = "Debt payment operation was not stored";
    issue("Наличные");
    EXPECT_EQ(repairStatus(), "issued");
    ASSERT_EQ(errors.size(), 1u);
    // The expected sentence is made from another StateError with the text "x". Equality therefore
    // shows that the original English words do not reach the person.
    EXPECT_EQ(errors[0].second, "Погашение долга клиента не записано: " + stateRefusalForPerson(StateError("x"), "x"));
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(),
                         "repair_issue:debt_payment failed: Debt payment operation was not stored"),
              1);

    // A declined debt dialog issues nothing.
    TearDown();
    SetUp();
    client = debtor;
    debtConfirmed = false;
    issue("Наличные");
    EXPECT_EQ(repairStatus(), "ready");

    // Paid from the balance, a debt cannot be repaid at the issue: refused
    // before anything is issued or asked.
    TearDown();
    SetUp();
    client = debtor;
    // Taken before the attempt, so that the comparison at the end would also catch an intent or an
    // operation written ahead of the refusal.
    const std::string before = dump();
    issue("Баланс");
    EXPECT_EQ(repairStatus(), "ready");
    EXPECT_TRUE(debtPayments.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Ремонт не выдан");
    EXPECT_EQ(errors[0].second, "Долг клиента нельзя погасить с баланса. Выберите наличные, карту или перевод.");
    EXPECT_EQ(dump(), before);
}

TEST_F(RepairIssueActionTest, StatusChangesThroughTheShell) {
    // Issued from the status action with the editor's payment.
    paymentLabel = "Наличные";
    // The status action leads to the same stored issue, with the payment label taken from the
    // editor instead of a parameter.
    runTask(changeRepairStatus(this, repair, "issued"));
    EXPECT_EQ(repairStatus(), "issued");
    ASSERT_EQ(confirmations.size(), 1u);

    // Back to work: the reason is asked and stored; a failed reload after
    // the stored change is not reported as a refusal.
    repair.status = "issued";
    // The issue above raised the stored revision from 2 to 3. The record is moved on by hand, as a
    // reload would do, or the next change would be refused as a conflict.
    repair.revision = 3;
    reasonAnswer = "Клиент вернулся";
    reloadFails = true;
    // The target asked for is ready, but a repair that was already issued goes back to
    // in_progress.
    runTask(changeRepairStatus(this, repair, "ready"));
    EXPECT_EQ(repairStatus(), "in_progress");
    EXPECT_TRUE(errors.empty()) << errors.front().second;
    EXPECT_EQ(notices.back(),
              "Ремонт возвращён в работу локально и поставлен в очередь. Операция уже сохранена; данные экрана "
              "обновятся после синхронизации.");
    EXPECT_EQ(logLines.back(), "repair_status:post_commit_refresh error=сервер недоступен");
    // The counts run on through the test: one confirmation for the issue and one for the return.
    EXPECT_EQ(confirmations.size(), 2u);

    // Refusals of a return to work.
    repair.status = "cancelled";
    runTask(changeRepairStatus(this, repair, "in_progress"));
    repair.status = "issued";
    // Being a closed repair of the right kind is not enough; without the administrator's right the
    // same return is refused with a text of its own.
    admin = false;
    runTask(changeRepairStatus(this, repair, "in_progress"));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].first, "Ремонт не возвращён в работу");
    EXPECT_EQ(errors[0].second,
              "Вернуть в работу можно только выданный или завершённый ремонт. Отменённые заявки не возобновляются.");
    EXPECT_EQ(errors[1].second,
              "Вернуть закрытый ремонт в работу может администратор или суперадминистратор с правом редактирования "
              "раздела «Ремонт».");
}

// The prepayment is taken and then returned in full: 40000 kopecks, shown as 400 ₽ in both
// notices.
TEST_F(RepairIssueActionTest, APrepaymentByCardAndACancellationWithItsRefund) {
    prepaymentAnswer = RepairPrepaymentDecision{Money::fromKopecks(40000), "card"};
    repair.client_id = 1;
    runTask(takeRepairPrepayment(this, repair));
    EXPECT_TRUE(errors.empty()) << errors.front().second;
    EXPECT_EQ(kassa.cardPayments.at(0).title, "Предоплата за ремонт картой");
    // As with the issue, the card is charged while nothing is stored yet.
    EXPECT_EQ(kassa.operationsStoredAtCardPayment, std::vector<int>{0});
    EXPECT_EQ(notices.back(),
              "Предоплата 400\u00a0₽ принята и поставлена в очередь");
    EXPECT_EQ(confirmations.size(), 1u);

    // The prepayment moved the stored repair on. The record gets the same revision, paid sum and
    // payment status, so that the cancellation sees the 400 ₽ it has to return.
    repair.revision = 3;
    repair.paid_amount = Money::fromKopecks(40000);
    repair.payment_status = "partial";
    cancelAnswer = RepairCancelDecision{"Клиент передумал", std::string("card")};
    EXPECT_TRUE(runTask(cancelRepair(this, repair)));
    EXPECT_EQ(repairStatus(), "cancelled");
    EXPECT_EQ(notices.back(),
              "Ремонт отменён, возврат 400\u00a0₽ записан и поставлен в "
              "очередь");
    EXPECT_EQ(confirmations.size(), 2u);
    // The refunded money is offered back through the register, quietly.
    ASSERT_EQ(kassaRefunds.size(), 1u);
    EXPECT_TRUE(kassaRefunds[0].quiet);
    EXPECT_EQ(kassaRefunds[0].subjectKind, "repair");
    EXPECT_EQ(kassaRefunds[0].subjectId, kRepairId);
    EXPECT_EQ(kassaRefunds[0].subjectPhrase, "за ремонт");
    EXPECT_EQ(kassaRefunds[0].successText, "Оплата ремонта возвращена через кассу.");
    EXPECT_EQ(kassaRefunds[0].nothingText, "Через кассу по этому ремонту возвращать нечего.");
    // Asserted first because the next line reads the point's id through the optional.
    ASSERT_TRUE(kassaRefunds[0].point.has_value());
    EXPECT_EQ(kassaRefunds[0].point->external_id, point.external_id);
    EXPECT_EQ(calls.back(), "kassa-refund");
    // A copy, so that the reason for blocking is asked about a cancelled record while the original
    // stays as it was.
    RepairRecord cancelled = repair;
    cancelled.status = "cancelled";
    EXPECT_EQ(repairCancellationBlockReason(this, cancelled), "Ремонт уже отменён.");
}

// A failing register refund after the cancellation is only logged; a
// cancellation without money asks the register nothing; the list's action
// on a cancelled repair is the same refund, reported.
TEST_F(RepairIssueActionTest, TheRegisterRefundAfterACancellation) {
    // Both sides are told of the 500 ₽ paid: the stored row here and the record below.
    seedRepair({{"paid_amount", 500}, {"payment_status", "partial"}});
    repair.paid_amount = Money::fromKopecks(50000);
    repair.payment_status = "partial";
    kassaRefundFailure = "Нет связи с сервером NURV.";
    cancelAnswer = RepairCancelDecision{"Клиент передумал", std::string("cash")};
    EXPECT_TRUE(runTask(cancelRepair(this, repair)));
    EXPECT_EQ(repairStatus(), "cancelled");
    // The refund was tried once and failed, yet the cancellation stands and the action answered
    // true. The money booking does not depend on the register being reachable.
    EXPECT_EQ(kassaRefunds.size(), 1u);
    EXPECT_EQ(logLines.back(), "kassa refund after repair cancel: Нет связи с сервером NURV.");
    EXPECT_TRUE(errors.empty()) << errors.front().second;

    repair.status = "cancelled";
    kassaRefundFailure.reset();
    runTask(refundRepairViaCashRegister(this, repair));
    ASSERT_EQ(kassaRefunds.size(), 2u);
    // Here the refund is the action itself and not a step after a cancellation, so its outcome is
    // not kept quiet.
    EXPECT_FALSE(kassaRefunds[1].quiet);
    EXPECT_EQ(kassaRefunds[1].subjectId, kRepairId);
    // Not cancelled, or without a server id: nothing.
    RepairRecord open = repair;
    open.status = "ready";
    runTask(refundRepairViaCashRegister(this, open));
    RepairRecord unsynced = repair;
    // An id of a single space counts as no id.
    unsynced.local_repair_id = std::string(" ");
    runTask(refundRepairViaCashRegister(this, unsynced));
    // Still the two requests from before: neither of the last two calls reached the register.
    EXPECT_EQ(kassaRefunds.size(), 2u);

    // The record is emptied first because SetUp does not reset its paid sum, and 500 ₽ left over
    // would make this a cancellation with money.
    repair = RepairRecord{};
    // The check for no refunds at the end relies on this call to forget the two recorded above.
    SetUp();
    cancelAnswer = RepairCancelDecision{"Клиент передумал", std::nullopt};
    EXPECT_TRUE(runTask(cancelRepair(this, repair)));
    EXPECT_TRUE(kassaRefunds.empty());
}

TEST_F(RepairIssueActionTest, AFailedPrepaymentGivesTheCardBack) {
    // 1600 roubles for a repair of 1500. The card is charged first and the store then refuses the
    // sum, so the payment has to be reversed, as with a refused issue.
    prepaymentAnswer = RepairPrepaymentDecision{Money::fromKopecks(160000), "card"};
    repair.client_id = 1;
    runTask(takeRepairPrepayment(this, repair));
    EXPECT_EQ(kassa.reversals, std::vector<std::optional<std::string>>{std::string("terminal-op-1")});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              std::make_pair(std::string("Предоплата не принята"), std::string("Предоплата больше остатка по ремонту: "
                                                                               "осталось 1 500 ₽.")));
}

TEST_F(RepairIssueActionTest, AWarrantyClaimFromAnIssuedPaidRepair) {
    // A claim needs an issued, fully paid repair, so the row and the record are both brought to
    // that state before the action runs.
    seedRepair({{"status", "issued"}, {"paid_amount", 1500}, {"payment_status", "paid"}});
    repair.status = "issued";
    repair.paid_amount = Money::fromKopecks(150000);
    repair.payment_status = "paid";
    warrantyAnswer = WarrantyReturnRequest{"снова скрипит", master};
    runTask(openWarrantyRepair(this, repair));
    EXPECT_TRUE(errors.empty()) << errors.front().second;
    EXPECT_TRUE(sectionSelected);
    EXPECT_EQ(notices.back(), "Гарантийное обращение создано. Исходный ремонт не изменён");
    // The claim is found by its link to a source repair, which the source itself does not have.
    // Its description names the source's id before the reason that was typed.
    EXPECT_EQ(query("SELECT json_extract(payload_json, '$.problem_description') FROM next_entity_cache WHERE "
                    "entity_type = 'repairs' AND json_extract(payload_json, '$.warranty_source_repair_id') IS NOT "
                    "NULL"),
              std::string("Гарантийное обращение по ремонту ") + kRepairId + ": снова скрипит");

    // 1000 of 1500 paid. Only the record is changed here, so the refusal comes from what the
    // screen holds, while the stored row still says fully paid.
    repair.paid_amount = Money::fromKopecks(100000);
    runTask(openWarrantyRepair(this, repair));
    EXPECT_EQ(errors.back().second,
              "Гарантию можно открыть только для выданного, полностью оплаченного обычного ремонта.");
}

// A second claim while the first is open is refused before any dialog, in
// the staff's words, and writes nothing.
TEST_F(RepairIssueActionTest, ASecondWarrantyClaimWhileOneIsOpenIsRefusedFirst) {
    seedRepair({{"status", "issued"}, {"paid_amount", 1500}, {"payment_status", "paid"}});
    repair.status = "issued";
    repair.paid_amount = Money::fromKopecks(150000);
    repair.payment_status = "paid";
    // The answer stays set for both attempts. If the second one got as far as the dialog, it would
    // be answered and could write a claim.
    warrantyAnswer = WarrantyReturnRequest{"снова скрипит", master};
    runTask(openWarrantyRepair(this, repair));
    ASSERT_TRUE(errors.empty());
    // The screen's list is given an accepted claim that points to this repair; the link together
    // with the open status is what stands in the way.
    RepairRecord claim;
    claim.local_repair_id = std::string("c1000000-0000-4000-8000-000000000001");
    claim.status = "accepted";
    claim.warranty_source_repair_id = repair.local_repair_id;
    repairs = {repair, claim};

    // Taken after the first claim was stored, so the comparison covers the second attempt alone.
    const std::string before = dump();
    runTask(openWarrantyRepair(this, repair));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(std::string("Гарантийное обращение не открыто"),
                                        std::string("По этому ремонту уже есть открытое гарантийное обращение.")));
    EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace nurv::testing
