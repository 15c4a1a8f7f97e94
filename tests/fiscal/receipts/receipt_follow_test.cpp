/*
 * Follows receipts through the scripted register to their final notice and reprints the missing
 * receipts of a subject. The tests script the register's answers, run
 * showKassaOperationStatusDialog or printRecordReceipt over a recording shell, and compare the
 * calls sent with the notices, statuses, errors and log lines kept. Follows that wait are driven
 * by moving the fake clock. Work that starts from a notice's button or from the cashier's answer
 * can go on after the first task has ended and is awaited with spinUntil.
 */
#include "fiscal/receipts/receipt_follow.h"

#include "core/async/async_completion.h"
#include "fiscal/receipts/receipt_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fiscal_fixture.h"
#include "support/clock_drive.h"

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::KassaScriptStep;

const std::string kFollowId = "0d0d0d0d-0000-4000-8000-000000000001";

// Stands in for the window: it answers questions from its fields and keeps everything it is told.
// Whole notices are stored, with their key, duration and action, so a test can press a notice's
// button later.
class RecordingReceiptShell final : public KassaReceiptShell {
public:
    RecordingReceiptShell(Clock& clock, std::shared_ptr<KassaApiClient> client) : clock_(clock), client_(client) {}
    bool windowExists() override { return shown; }
    Clock& clock() override { return clock_; }
    std::shared_ptr<KassaApiClient> makeKassaApiClient() override { return client_; }
    void showNotice(KassaReceiptNotice notice) override { notices.push_back(std::move(notice)); }
    QCoro::Task<bool> askReceiptPrinted() override {
        ++askedPrinted;
        co_return printedAnswer;
    }
    QCoro::Task<KassaReprintChoice> askReprint(std::string text, bool mayDismiss) override {
        reprintTexts.push_back(text);
        // mayDismiss is deliberately not recorded; the offer to dismiss is checked through the
        // question's text instead.
        static_cast<void>(mayDismiss);
        co_return reprintChoice;
    }
    bool isSuperAdmin() override { return superAdmin; }
    void showOperationError(const std::string& title, const std::string& text) override {
        errors.push_back(title + ": " + text);
    }
    void postStatus(const std::string& text) override { statuses.push_back(text); }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }

    bool shown = true;
    bool printedAnswer = true;
    bool superAdmin = false;
    int askedPrinted = 0;
    KassaReprintChoice reprintChoice = KassaReprintChoice::later;
    std::vector<KassaReceiptNotice> notices;
    std::vector<std::string> reprintTexts;
    std::vector<std::string> errors;
    std::vector<std::string> statuses;
    std::vector<std::string> logs;

private:
    Clock& clock_;
    std::shared_ptr<KassaApiClient> client_;
};

class ReceiptFollowTest : public testing::FiscalFixture {
protected:
    ReceiptFollowTest() : shell(clock, client) {}
    // Moves the clock 250 ms at most a move, turning the event loop between
    // moves, until the follow ends.
    void follow(KassaReceiptFollow options) {
        // The task is started first and the clock is moved afterwards, as the follow's waits are
        // measured on the fake clock.
        testing::StartedTask<void> task(showKassaOperationStatusDialog(&shell, std::move(options)));
        // In steps of 250 ms the limit of 1500 s allows about 6000 moves. A failed assertion
        // leaves only this helper, so the test body still goes on to its own checks.
        ASSERT_TRUE(testing::runOnClock(
            clock, [&] { return task.done(); },
            testing::ClockDrive{.step = std::chrono::milliseconds(250), .within = std::chrono::seconds(1500)}));
        task.result();
    }
    RecordingReceiptShell shell;
};

TEST_F(ReceiptFollowTest, TwoTimeoutsAreResentAndTheThirdIsReported) {
    kassa.script(kFollowId, {KassaScriptStep{"paid"}});
    // Every print in this test ends in a timeout, after a single pending answer. That is too short
    // a wait for the terminal-late notice, as told_waiting=false in the log confirms.
    kassa.scriptReceipt({KassaScriptStep{"printing", std::nullopt, "Pending"},
                         KassaScriptStep{"receipt_failed", std::nullopt, "Timeout"}});
    KassaReceiptFollow options;
    options.operationId = kFollowId;
    options.again = false;
    follow(options);
    std::vector<Json> receiptBodies;
    for (const testing::KassaCall& call : kassa.calls()) {
        if (call.kind == "receipt") receiptBodies.push_back(call.body);
    }
    // The first request and two repeats make three. The repeats carry again=true although the
    // caller asked for again=false. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    ASSERT_EQ(receiptBodies.size(), 3U);
    EXPECT_EQ(receiptBodies[0], (Json{{"again", false}}));
    EXPECT_EQ(receiptBodies[1], (Json{{"again", true}}));
    EXPECT_EQ(receiptBodies[2], (Json{{"again", true}}));
    ASSERT_FALSE(shell.notices.empty());
    const KassaReceiptNotice& last = shell.notices.back();
    EXPECT_EQ(last.text.rfind("Чек не пробит: терминал не взял команду.", 0), 0U) << last.text;
    EXPECT_EQ(last.duration, std::chrono::seconds(15));
    EXPECT_EQ(last.actionLabel, "Пробить ещё раз");
    EXPECT_EQ(shell.logs.back(), "kassa_receipt:receipt_failed told_waiting=false operation=" + kFollowId);
}

TEST_F(ReceiptFollowTest, AReceiptWaitingForTheTerminalIsToldOnceAndTheTimeoutIsNotRepeated) {
    // Thirty pending answers keep the receipt waiting long enough for the terminal-late notice,
    // unlike the single one in the test above.
    std::vector<KassaScriptStep> waiting(30, KassaScriptStep{"printing", std::nullopt, "Pending"});
    waiting.push_back(KassaScriptStep{"receipt_failed", std::nullopt, "Timeout"});
    kassa.scriptReceipt(waiting);
    KassaReceiptFollow options;
    options.operationId = kFollowId;
    follow(options);
    // One notice in all: the late notice is not repeated by later prints, and the final timeout
    // adds none of its own because the cashier has already been told.
    ASSERT_EQ(shell.notices.size(), 1U);
    EXPECT_EQ(shell.notices[0].key, "kassa-receipt-terminal-late");
    EXPECT_EQ(shell.notices[0].text, receiptTerminalLateText(false));
    EXPECT_EQ(shell.notices[0].duration, std::chrono::seconds(20));
    // Having told the cashier does not stop the repeats: there are still three requests, as in the
    // other timeout test.
    EXPECT_EQ(kassa.count("receipt"), 3U);
    EXPECT_EQ(shell.logs.back(), "kassa_receipt:receipt_failed told_waiting=true operation=" + kFollowId);
}

TEST_F(ReceiptFollowTest, ACashPaymentIsCreatedAndItsDoneReceiptShownForFourSeconds) {
    KassaPaymentRequest payment;
    payment.operationId = kFollowId;
    payment.pointId = "pt_point";
    payment.method = "cash";
    payment.amountKopecks = 1000;
    KassaScriptStep done{"done"};
    done.fiscalDocument = 77;
    // The first step answers the create and the second the poll, so no separate receipt request is
    // needed. The document number 77 ends up in the notice, which without a number reads just "Чек
    // пробит."
    kassa.script(kFollowId, {KassaScriptStep{"printing", std::nullopt, "Pending"}, done});
    KassaReceiptFollow options;
    options.payment = payment;
    follow(options);
    EXPECT_EQ(kassa.kinds(), (std::vector<std::string>{"create", "poll"}));
    ASSERT_EQ(shell.notices.size(), 1U);
    EXPECT_EQ(shell.notices[0].text, "Чек пробит, ФД 77.");
    EXPECT_EQ(shell.notices[0].duration, std::chrono::seconds(4));
    // A printed receipt offers no button, while a failed one offers to print again.
    EXPECT_TRUE(shell.notices[0].actionLabel.empty());
}

TEST_F(ReceiptFollowTest, AnUnknownReceiptAsksAndReprintsTheOperationTheCreateAnswered) {
    KassaPaymentRequest payment;
    payment.operationId = kFollowId;
    payment.pointId = "pt_point";
    payment.method = "cash";
    payment.amountKopecks = 1000;
    // The create already answers with a timed-out receipt, so the follow asks for it again. That
    // request is refused with kassa_receipt_unknown, which leads to the question whether the
    // receipt was printed.
    kassa.script(kFollowId, {KassaScriptStep{"receipt_failed", std::nullopt, "Timeout"}});
    kassa.failNext("receipt",
                   FakeResponse::json(
                       409, Json{{"detail", {{"code", "kassa_receipt_unknown"}, {"message", "Касса не ответила."}}}}));
    kassa.scriptReceipt({KassaScriptStep{"done"}});
    // Answering no is what starts the reprint. The two receipt requests counted below are the
    // refused one and this reprint.
    shell.printedAnswer = false;
    KassaReceiptFollow options;
    options.payment = payment;
    follow(options);
    EXPECT_EQ(shell.askedPrinted, 1);
    // The reprint runs as a new follow by the id the create answered.
    ASSERT_TRUE(testing::spinUntil([&] { return kassa.count("receipt") == 2 && !shell.notices.empty(); }));
    EXPECT_EQ(kassa.calls().back().operationId, kFollowId);
    EXPECT_EQ(kassa.calls().back().body, (Json{{"again", true}}));
    EXPECT_EQ(shell.notices.back().text, "Чек пробит.");
}

TEST_F(ReceiptFollowTest, AFailedFirstRequestOffersToRepeatTheSameRequest) {
    // The 500 carries an empty object and so no message from the server; the notice falls back to
    // the no-connection text.
    kassa.failNext("receipt", FakeResponse::json(500, Json::object()));
    KassaReceiptFollow options;
    options.operationId = kFollowId;
    follow(options);
    ASSERT_EQ(shell.notices.size(), 1U);
    EXPECT_EQ(shell.notices[0].text, "Чек не пробит: Нет связи с сервером NURV.");
    EXPECT_EQ(shell.logs.back(), "kassa_receipt:failed told_waiting=false operation=" + kFollowId);
    ASSERT_TRUE(shell.notices[0].action);
    // The answer has to be scripted before the button is pressed, because the press sends the
    // request again. The action returns no task to wait for, so the second notice is awaited.
    kassa.scriptReceipt({KassaScriptStep{"done"}});
    shell.notices[0].action();
    ASSERT_TRUE(testing::spinUntil([&] { return shell.notices.size() == 2; }));
    EXPECT_EQ(shell.notices[1].text, "Чек пробит.");
}

TEST_F(ReceiptFollowTest, NothingToFollowDoesNothing) {
    // Neither an operation id nor a payment is given. A blank id below counts as no id too, and in
    // both cases not even a log line is written.
    run(showKassaOperationStatusDialog(&shell, KassaReceiptFollow{}));
    KassaReceiptFollow blank;
    blank.operationId = "";
    run(showKassaOperationStatusDialog(&shell, blank));
    EXPECT_TRUE(kassa.calls().empty());
    EXPECT_TRUE(shell.logs.empty());
}

TEST_F(ReceiptFollowTest, ReprintOfASubjectWithoutMissingReceipts) {
    run(printRecordReceipt(&shell, " r-1 ", "rental"));
    ASSERT_EQ(shell.notices.size(), 1U);
    EXPECT_EQ(shell.notices[0].text, "По этой операции не было оплат через кассу NURV.");
    EXPECT_EQ(shell.notices[0].key, "kassa-reprint-nothing");
    EXPECT_EQ(kassa.calls()[0].kind, "payments");
    // A deposit's sale in the state "paid" is not counted as missing its receipt, whereas rental
    // sales in that same state are, as the dismissal test shows.
    kassa.setPayments(Json::parse(R"({"payments":[{"operation_id":"p","purpose":"deposit","kind":"sale",
                                                   "state":"paid"}]})"));
    run(printRecordReceipt(&shell, "r-1", "rental"));
    EXPECT_EQ(shell.notices.back().text, "Все чеки по этой операции пробиты.");
}

TEST_F(ReceiptFollowTest, PrintChosenSendsEachMissingReceiptAgain) {
    // The refund is nested inside its sale, and both lack a receipt: one as "receipt_failed", the
    // other merely as "paid". The sale is printed first, then its refund.
    kassa.setPayments(Json::parse(R"({"payments":[
        {"operation_id":"0d0d0d0d-0000-4000-8000-000000000002","purpose":"repair","kind":"sale",
         "state":"receipt_failed","amount_kopecks":10000,
         "refunds":[{"operation_id":"0d0d0d0d-0000-4000-8000-000000000003","kind":"refund","state":"paid",
                     "amount_kopecks":4000}]}]})"));
    kassa.scriptReceipt({KassaScriptStep{"done"}});
    shell.reprintChoice = KassaReprintChoice::print;
    run(printRecordReceipt(&shell, "r-1", "repair"));
    ASSERT_EQ(kassa.count("receipt"), 2U);
    std::vector<std::string> printed;
    for (const testing::KassaCall& call : kassa.calls()) {
        if (call.kind != "receipt") continue;
        printed.push_back(call.operationId);
        EXPECT_EQ(call.body, (Json{{"again", true}})) << call.operationId;
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"0d0d0d0d-0000-4000-8000-000000000002",
                                                 "0d0d0d0d-0000-4000-8000-000000000003"}));
}

TEST_F(ReceiptFollowTest, ASuperAdministratorMayDismissMissingReceipts) {
    kassa.setPayments(Json::parse(R"({"payments":[
        {"operation_id":"0d0d0d0d-0000-4000-8000-000000000002","purpose":"rental","kind":"sale","state":"paid",
         "amount_kopecks":10000},
        {"operation_id":"0d0d0d0d-0000-4000-8000-000000000003","purpose":"rental","kind":"sale",
         "state":"receipt_failed","amount_kopecks":10000}]})"));
    shell.superAdmin = true;
    shell.reprintChoice = KassaReprintChoice::dismiss;
    run(printRecordReceipt(&shell, "r-1", "rental"));
    // Two missing receipts lead to one question, and the answer is applied to both.
    ASSERT_EQ(shell.reprintTexts.size(), 1U);
    EXPECT_NE(shell.reprintTexts[0].find("«Чек не нужен»"), std::string::npos);
    EXPECT_EQ(kassa.count("receipt-dismiss"), 2U);
    EXPECT_EQ(shell.statuses, std::vector<std::string>{"Чеки возврата закрыты без печати."});
    EXPECT_EQ(shell.logs.back(), "kassa_receipt_dismissed:2/2 failed=");

    // Only the first of the two dismissals is refused. The other still goes through, so the log
    // reads 1/2 with the server's message. The list was not changed, so both receipts are found
    // again.
    kassa.failNext("receipt-dismiss", FakeResponse::json(409, Json{{"detail", {{"message", "Нельзя."}}}}));
    run(printRecordReceipt(&shell, "r-1", "rental"));
    EXPECT_EQ(shell.errors, std::vector<std::string>{"Чек не закрыт: Нельзя."});
    EXPECT_EQ(shell.logs.back(), "kassa_receipt_dismissed:1/2 failed=Нельзя.");
}

// A refused list is reported through showOperationError, with the server's own message after the
// title, and not as a notice.
TEST_F(ReceiptFollowTest, AFailedPaymentListIsShownAsAnOperationError) {
    kassa.failNext("payments", FakeResponse::json(403, Json{{"detail", {{"message", "Нет доступа."}}}}));
    run(printRecordReceipt(&shell, "r-1", "rental"));
    EXPECT_EQ(shell.errors, std::vector<std::string>{"Чек не пробит: Нет доступа."});
}

}  // namespace
}  // namespace nurv
