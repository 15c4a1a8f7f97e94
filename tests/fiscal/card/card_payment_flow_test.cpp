/*
 * Drives the card payment, reversal and refund flows from call to result against a scripted
 * register, with a recording shell in place of the windows. A payment takes its operation id from
 * the shell, while a refund derives its ids from a key; both then hand the shell a dialog, which
 * it runs as a session without a window. The `settled` hook lets a test press buttons in that
 * session, so the register's script and the hook must be in place before the flow runs. Afterwards
 * the test compares the returned optional id, the calls the register received and what the shell
 * recorded.
 */
#include "fiscal/card/card_payment_flow.h"

#include "core/async/async_completion.h"
#include "core/crypto/kassa_refund_ids.h"
#include "fiscal/card/card_refund_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_fixture.h"
#include "support/clock_drive.h"

namespace nurv {
namespace {

using testing::KassaScriptStep;

const std::string kFlowFirstId = "0c0c0c0c-0000-4000-8000-000000000001";

// Runs the terminal payment session without a window; `settled` may press
// the dialog's buttons.
class RecordingKassaCardShell final : public KassaCardShell {
public:
    RecordingKassaCardShell(Clock& clock, std::shared_ptr<KassaApiClient> client) : clock_(clock), client_(client) {}
    bool hasUiContext() override { return shown; }
    Clock& clock() override { return clock_; }
    std::shared_ptr<KassaApiClient> makeKassaApiClient() override { return client_; }
    // Hands out `ids` in turn and starts over at the end: with one id in the list, each call gives
    // that same id, since `used % 1` is 0. The check for an empty list also keeps the modulo from
    // dividing by zero.
    std::string newOperationId() override { return ids.empty() ? std::string() : ids[used++ % ids.size()]; }
    QCoro::Task<KassaCardResult> showCardPaymentDialog(TerminalPaymentDialog config,
                                                       std::shared_ptr<KassaApiClient> client) override {
        // The request and the labels are copied first because `config` is moved into the session
        // runner below and can't be read after that.
        if (config.payment) requests.push_back(*config.payment);
        if (config.refund) refunds.push_back(*config.refund);
        titles.push_back(config.title);
        abandonLabels.push_back(config.abandonLabel);
        // The config holds a bare pointer. The `client` parameter is a by-value copy in the
        // coroutine's frame, so it keeps the object alive until the awaited session has ended.
        config.client = client.get();
        RecordingKassaCardShell* self = this;
        // The wrapper looks the member up at each change instead of copying it once, so a test may
        // replace the hook while a session runs. An unset hook is skipped, as calling an empty
        // std::function would throw.
        std::function<void(TerminalPaymentSession&)> settled = [self](TerminalPaymentSession& session) {
            if (self->settled) self->settled(session);
        };
        co_return co_await testing::runTerminalSessionHeadless(std::move(config), clock_, std::move(settled));
    }
    void showGiveBackDialog(const KassaGiveBackNotice& notice) override { giveBacks.push_back(notice); }
    std::optional<std::string> lookupSubjectClientPhone(const std::string& kind, const std::string& id) override {
        lookups.push_back(kind + ":" + id);
        return phone;
    }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }

    // The answer to hasUiContext(). With false, the tests expect the flows to end without any call
    // to the register.
    bool shown = true;
    std::vector<std::string> ids;
    std::size_t used = 0;
    std::optional<std::string> phone;
    // Called on every change once the start has been answered.
    std::function<void(TerminalPaymentSession&)> settled;
    std::vector<KassaPaymentRequest> requests;
    std::vector<KassaRefundRequest> refunds;
    std::vector<std::string> titles;
    std::vector<std::string> abandonLabels;
    std::vector<KassaGiveBackNotice> giveBacks;
    std::vector<std::string> lookups;
    std::vector<std::string> logs;

private:
    // Held by reference: the clock comes from the fixture's base class, which is constructed
    // before the shell member and destroyed after it.
    Clock& clock_;
    std::shared_ptr<KassaApiClient> client_;
};

class CardPaymentFlowTest : public testing::FiscalFixture {
protected:
    // With a single id, repeated payments in one test all carry kFlowFirstId.
    CardPaymentFlowTest() : shell(clock, client) { shell.ids = {kFlowFirstId}; }
    KassaCardPayment rentalPayment() {
        KassaCardPayment payment;
        payment.purpose = "rental";
        payment.subjectId = "r-1";
        payment.subjectKind = "rental";
        payment.title = "Оплата проката картой";
        // 1500.005 roubles is 150000.5 kopecks, an amount picked between two whole kopecks: the
        // paid test expects it to be sent as 150001.
        payment.amount = Money::fromRoubles(1500.005);
        return payment;
    }
    // The remembered keys are shared between fixtures. One left behind for the same point and
    // serial would make a session open in outside-terminal mode and send no request.
    void SetUp() override { outsideTerminalKeys().clear(); }
    RecordingKassaCardShell shell;
};

TEST_F(CardPaymentFlowTest, APaidCardGivesTheOperationIdAndLogsIt) {
    kassa.scriptDefault({KassaScriptStep{"paid", "Completed"}});
    shell.phone = "+7 900 123-45-67";
    const std::optional<std::string> id =
        run(payByCardThroughKassa(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, rentalPayment()));
    EXPECT_EQ(id, kFlowFirstId);
    ASSERT_EQ(shell.requests.size(), 1U);
    // The half kopeck of rentalPayment() is rounded up here, not cut off to 150000.
    EXPECT_EQ(shell.requests[0].amountKopecks, 150001);
    EXPECT_EQ(shell.requests[0].pointId, "pt_point");
    // The customer's phone is looked up by the subject's kind and id, and the number found travels
    // unchanged in the create request.
    EXPECT_EQ(shell.lookups, std::vector<std::string>{"rental:r-1"});
    EXPECT_EQ(kassa.calls()[0].body["customer_phone"], "+7 900 123-45-67");
    EXPECT_EQ(kassa.calls()[0].body["method"], "card");
    EXPECT_EQ(shell.logs,
              std::vector<std::string>{"kassa_card:paid purpose=rental subject=rental:r-1 operation=" + kFlowFirstId});
}

// The two results must stay distinct for callers: an empty string means the money was taken by
// hand and has no operation id, while no value means there was no payment at all. A missing window
// counts as the second case.
TEST_F(CardPaymentFlowTest, ByHandGivesEmptyAndGivingUpGivesNone) {
    kassa.scriptDefault({KassaScriptStep{"payment_unknown"}});
    // The register answers "payment_unknown" to each request, so the session stays open until the
    // hook presses a button.
    shell.settled = [](TerminalPaymentSession& session) { session.takeByHand(); };
    EXPECT_EQ(run(payByCardThroughKassa(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, rentalPayment())),
              std::optional<std::string>(""));
    EXPECT_EQ(shell.logs.back(), "kassa_card:manual purpose=rental subject=rental:r-1 operation=");
    shell.settled = [](TerminalPaymentSession& session) { session.abandon(); };
    EXPECT_EQ(run(payByCardThroughKassa(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, rentalPayment())),
              std::nullopt);
    shell.shown = false;
    EXPECT_EQ(run(payByCardThroughKassa(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, rentalPayment())),
              std::nullopt);
}

TEST_F(CardPaymentFlowTest, AFailedSavePostsTheCancelAndTellsTheMoneyWentBack) {
    kassa.scriptCancel({KassaScriptStep{"awaiting_payment", "Processing"}, KassaScriptStep{"reversed"}});
    // The reversal is started but not awaited, because it needs the clock to move between its
    // cancel and its poll, and this test is what moves the clock.
    testing::StartedTask<void> reversal(reverseCardPaymentAfterFailure(&shell, kFlowFirstId));
    // The cancel has to arrive before any time passes. Its scripted answer is still "Processing",
    // so the flow must go on asking, and the poll then gets "reversed".
    ASSERT_TRUE(testing::spinUntil([&] { return kassa.count("cancel") == 1; }));
    // Time moves in steps of 250 ms for at most 25 s, which lets each wait inside the flow fall
    // due and its answer be handled before the next step.
    ASSERT_TRUE(testing::runOnClock(
        clock, [&] { return reversal.done(); },
        testing::ClockDrive{.step = std::chrono::milliseconds(250), .within = std::chrono::seconds(25)}));
    EXPECT_EQ(kassa.kinds(), (std::vector<std::string>{"cancel", "poll"}));
    ASSERT_EQ(shell.giveBacks.size(), 1U);
    EXPECT_EQ(shell.giveBacks[0].title, "Оплата вернулась на карту");
    EXPECT_EQ(shell.giveBacks[0].text, "Операция не записана, поэтому оплата по карте отменена.");
}

// An empty id is what a payment taken by hand returns and no id is what an abandoned one returns;
// neither names an operation that could be cancelled. Without a window the flow stops as well,
// even with a valid id, so no cancel is sent and no notice is shown.
TEST_F(CardPaymentFlowTest, NothingIsReversedWithoutAnIdOrAWindow) {
    run(reverseCardPaymentAfterFailure(&shell, std::string()));
    run(reverseCardPaymentAfterFailure(&shell, std::nullopt));
    shell.shown = false;
    run(reverseCardPaymentAfterFailure(&shell, kFlowFirstId));
    EXPECT_TRUE(kassa.calls().empty());
    EXPECT_TRUE(shell.giveBacks.empty());
}

// Five inputs lead to three titles: cancel it on the bank's terminal, the money went back, or
// return it by hand. The third covers a failed reversal, a request that got no operation and an
// operation without a known end; they differ only in the reason given in brackets.
TEST(KassaGiveBack, TheThreeEndingsOfAReversal) {
    KassaOperation outside;
    outside.state = "reversed";
    // Both this operation and the next are "reversed", so the flag alone decides: an outside
    // payment must be cancelled on the terminal whatever the state says.
    outside.cardExternal = true;
    KassaOperation reversed;
    reversed.state = "reversed";
    KassaOperation failed;
    failed.state = "reversal_failed";
    failed.problem = "терминал занят";
    struct Case {
        std::optional<KassaOperation> last;
        std::optional<std::string> failure;
        std::string title;
        std::string text;
    };
    const std::vector<Case> cases = {
        {outside, std::nullopt, "Отмените оплату на терминале банка",
         "Операция не записана, а оплата по карте прошла на терминале банка — NURV отменить её не может. Отмените "
         "её на терминале: «Отмена» последней операции. Чек по ней не пробит."},
        {reversed, std::nullopt, "Оплата вернулась на карту",
         "Операция не записана, поэтому оплата по карте отменена."},
        {failed, std::nullopt, "Оплату нужно вернуть вручную",
         "Операция не записана, а оплата по карте прошла и сама не отменилась (терминал занят). Отмените её на "
         "терминале: «Отмена» последней операции."},
        {std::nullopt, "Нет связи с сервером NURV.", "Оплату нужно вернуть вручную",
         "Операция не записана, а оплата по карте прошла и сама не отменилась (Нет связи с сервером NURV.). "
         "Отмените её на терминале: «Отмена» последней операции."},
        {KassaOperation{}, std::nullopt, "Оплату нужно вернуть вручную",
         "Операция не записана, а оплата по карте прошла и сама не отменилась (касса не ответила). Отмените её на "
         "терминале: «Отмена» последней операции."},
    };
    for (const Case& c : cases) {
        const KassaGiveBackNotice notice = kassaGiveBackNotice(c.last, c.failure);
        EXPECT_EQ(notice.title, c.title);
        EXPECT_EQ(notice.text, c.text);
    }
}

const std::string kRefundKey = "rental:r-1|revision:3|items:7|kopecks:50000";

KassaCardRefund rentalRefund() {
    KassaCardRefund refund;
    // The ids of the attempts are computed from this text and the attempt's number, so an
    // unchanged identity yields the same ids on each run.
    refund.identity = kRefundKey;
    refund.subjectId = "r-1";
    refund.subjectKind = "rental";
    refund.amount = Money::fromKopecks(50000);
    refund.cancelLabel = "Не закрывать прокат";
    return refund;
}

// The first attempt carries the id of attempt 0 of the key; "Попробовать
// снова" after the terminal failed sends the id of attempt 1.
TEST_F(CardPaymentFlowTest, ACardRefundIsNamedByItsKeyAndEachAttemptByTheNextNumber) {
    const std::string first = refundOperationIdFor(kRefundKey, 0);
    const std::string second = refundOperationIdFor(kRefundKey, 1);
    // Every id fails except that of attempt 1, so the flow can end as paid only if the retry
    // really sends the second id.
    kassa.scriptDefault({KassaScriptStep{"payment_failed", "Canceled"}});
    kassa.script(second, {KassaScriptStep{"paid", "Completed"}});
    shell.settled = [](TerminalPaymentSession& session) {
        const std::optional<KassaOperation>& operation = session.state().operation;
        // The hook runs on each change, also when there is no operation yet, so it has to check
        // for one before reading its state and press the button only after a failure.
        if (operation && operation->state == "payment_failed") session.retryTerminalPayment();
    };
    const std::optional<std::string> id =
        run(refundCardPaymentOnTerminal(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, rentalRefund()));
    EXPECT_EQ(id, second);
    ASSERT_EQ(kassa.kinds(), (std::vector<std::string>{"refund", "refund"}));
    EXPECT_EQ(kassa.calls()[0].operationId, first);
    EXPECT_EQ(kassa.calls()[1].operationId, second);
    const Json& body = kassa.calls()[0].body;
    EXPECT_EQ(body["point_id"], "pt_point");
    EXPECT_EQ(body["purpose"], "rental");
    EXPECT_EQ(body["method"], "card");
    EXPECT_EQ(body["amount_kopecks"], 50000);
    EXPECT_EQ(body["subject_kind"], "rental");
    EXPECT_EQ(body["subject_id"], "r-1");
    // rentalRefund() names no earlier payment and no outside terminal, and the fields are then
    // left out of the body, not sent empty.
    EXPECT_FALSE(body.contains("refund_of"));
    EXPECT_FALSE(body.contains("card_external"));
    EXPECT_EQ(shell.titles, std::vector<std::string>{"Возврат на карту"});
    EXPECT_EQ(shell.abandonLabels, std::vector<std::string>{"Не закрывать прокат"});
    EXPECT_EQ(shell.logs,
              std::vector<std::string>{"kassa_refund_card:paid purpose=rental subject=rental:r-1 operation=" + second});
    // The same refund run again is the same refund for the server.
    EXPECT_EQ(run(refundCardPaymentOnTerminal(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, rentalRefund())),
              second);
    // The numbering starts again at attempt 0: the third call carries the first id, fails as
    // before, and the retry ends on the second id once more.
    EXPECT_EQ(kassa.calls()[2].operationId, first);
}

TEST_F(CardPaymentFlowTest, ARefundByHandGivesEmptyAndAnAbandonedOneNone) {
    kassa.scriptDefault({KassaScriptStep{"payment_unknown"}});
    // The same key with another purpose and a link to the original payment; both must show up in
    // the request or the log.
    KassaCardRefund refund = rentalRefund();
    refund.refundOf = kFlowFirstId;
    refund.purpose = "repair";
    shell.settled = [](TerminalPaymentSession& session) { session.takeByHand(); };
    EXPECT_EQ(run(refundCardPaymentOnTerminal(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, refund)),
              std::optional<std::string>(""));
    EXPECT_EQ(kassa.calls()[0].body["refund_of"], kFlowFirstId);
    EXPECT_EQ(shell.logs.back(), "kassa_refund_card:manual purpose=repair subject=rental:r-1 operation=");
    shell.settled = [](TerminalPaymentSession& session) { session.abandon(); };
    EXPECT_EQ(run(refundCardPaymentOnTerminal(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, refund)), std::nullopt);
    EXPECT_EQ(shell.logs.back(), "kassa_refund_card:abandoned purpose=repair subject=rental:r-1 operation=");
    shell.shown = false;
    // The earlier two runs have already made calls, so the run without a window is checked against
    // this count and not against zero.
    const std::size_t calls = kassa.calls().size();
    EXPECT_EQ(run(refundCardPaymentOnTerminal(&shell, KassaRegisterBinding{"pt_point", "SN-1"}, refund)), std::nullopt);
    EXPECT_EQ(kassa.calls().size(), calls);
}

}  // namespace
}  // namespace nurv
