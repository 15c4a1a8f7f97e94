#include "fiscal/card/card_payment_flow.h"

#include "core/async/async_completion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_fixture.h"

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
    std::string newOperationId() override { return ids.empty() ? std::string() : ids[used++ % ids.size()]; }
    QCoro::Task<KassaCardResult> showCardPaymentDialog(std::string serial, std::shared_ptr<KassaApiClient> client,
                                                       KassaPaymentRequest request, std::string title) override {
        requests.push_back(request);
        titles.push_back(title);
        TerminalPaymentDialog config;
        config.payment = request;
        config.deviceSerial = serial;
        config.client = client.get();
        RecordingKassaCardShell* self = this;
        config.newOperationId = [self] { return self->newOperationId(); };
        config.title = title;
        auto session = std::make_shared<TerminalPaymentSession>(config, clock_);
        Completion<KassaCardResult> closed;
        session->onClosed = [closed](const KassaCardResult& result) mutable { closed.setValue(result); };
        TerminalPaymentSession* raw = session.get();
        session->onChanged = [self, raw] {
            if (!raw->state().starting && self->settled) self->settled(*raw);
        };
        session->initTerminalPaymentDialog();
        co_return co_await closed;
    }
    void showGiveBackDialog(const KassaGiveBackNotice& notice) override { giveBacks.push_back(notice); }
    std::optional<std::string> lookupSubjectClientPhone(const std::string& kind, const std::string& id) override {
        lookups.push_back(kind + ":" + id);
        return phone;
    }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }

    bool shown = true;
    std::vector<std::string> ids;
    std::size_t used = 0;
    std::optional<std::string> phone;
    // Called on every change once the start has been answered.
    std::function<void(TerminalPaymentSession&)> settled;
    std::vector<KassaPaymentRequest> requests;
    std::vector<std::string> titles;
    std::vector<KassaGiveBackNotice> giveBacks;
    std::vector<std::string> lookups;
    std::vector<std::string> logs;

private:
    Clock& clock_;
    std::shared_ptr<KassaApiClient> client_;
};

class CardPaymentFlowTest : public testing::FiscalFixture {
protected:
    CardPaymentFlowTest() : shell(clock, client) { shell.ids = {kFlowFirstId}; }
    KassaCardPayment rentalPayment() {
        KassaCardPayment payment;
        payment.purpose = "rental";
        payment.subjectId = "r-1";
        payment.subjectKind = "rental";
        payment.title = "Оплата проката картой";
        payment.amount = 1500.005;
        return payment;
    }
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
    EXPECT_EQ(shell.requests[0].amountKopecks, 150001);
    EXPECT_EQ(shell.requests[0].pointId, "pt_point");
    EXPECT_EQ(shell.lookups, std::vector<std::string>{"rental:r-1"});
    EXPECT_EQ(kassa.calls()[0].body["customer_phone"], "+7 900 123-45-67");
    EXPECT_EQ(kassa.calls()[0].body["method"], "card");
    EXPECT_EQ(shell.logs,
              std::vector<std::string>{"kassa_card:paid purpose=rental subject=rental:r-1 operation=" + kFlowFirstId});
}

TEST_F(CardPaymentFlowTest, ByHandGivesEmptyAndGivingUpGivesNone) {
    kassa.scriptDefault({KassaScriptStep{"payment_unknown"}});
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
    testing::StartedTask<void> reversal(reverseCardPaymentAfterFailure(&shell, kFlowFirstId));
    ASSERT_TRUE(testing::spinUntil([&] { return kassa.count("cancel") == 1; }));
    for (int round = 0; round < 100 && !reversal.done(); ++round) {
        testing::spinUntil([&] { return reversal.done(); }, std::chrono::milliseconds(3));
        if (!reversal.done()) clock.advance(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(testing::spinUntil([&] { return reversal.done(); }));
    EXPECT_EQ(kassa.kinds(), (std::vector<std::string>{"cancel", "poll"}));
    ASSERT_EQ(shell.giveBacks.size(), 1U);
    EXPECT_EQ(shell.giveBacks[0].title, "Оплата вернулась на карту");
    EXPECT_EQ(shell.giveBacks[0].text, "Операция не записана, поэтому оплата по карте отменена.");
}

TEST_F(CardPaymentFlowTest, NothingIsReversedWithoutAnIdOrAWindow) {
    run(reverseCardPaymentAfterFailure(&shell, std::string()));
    run(reverseCardPaymentAfterFailure(&shell, std::nullopt));
    shell.shown = false;
    run(reverseCardPaymentAfterFailure(&shell, kFlowFirstId));
    EXPECT_TRUE(kassa.calls().empty());
    EXPECT_TRUE(shell.giveBacks.empty());
}

TEST(KassaGiveBack, TheThreeEndingsOfAReversal) {
    KassaOperation outside;
    outside.state = "reversed";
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

}  // namespace
}  // namespace nurv
