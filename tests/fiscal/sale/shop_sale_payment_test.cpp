#include "fiscal/sale/shop_sale_payment.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_fixture.h"

namespace nurv {
namespace {

using testing::KassaScriptStep;

const std::string kSaleCardId = "0e0e0e0e-0000-4000-8000-000000000001";

// Both shells of the register flows, without a window: the terminal dialog
// runs its session and the cashier gives up or waits as the test says.
class SaleRegisterShell final : public KassaCardShell, public KassaReceiptShell {
public:
    SaleRegisterShell(Clock& clock, std::shared_ptr<KassaApiClient> client) : clock_(clock), client_(client) {}
    bool hasUiContext() override { return true; }
    bool windowExists() override { return true; }
    Clock& clock() override { return clock_; }
    std::shared_ptr<KassaApiClient> makeKassaApiClient() override { return client_; }
    std::string newOperationId() override { return kSaleCardId; }
    QCoro::Task<KassaCardResult> showCardPaymentDialog(TerminalPaymentDialog config,
                                                       std::shared_ptr<KassaApiClient> client) override {
        titles.push_back(config.title);
        config.client = client.get();
        config.newOperationId = nullptr;
        SaleRegisterShell* self = this;
        std::function<void(TerminalPaymentSession&)> settled = [self](TerminalPaymentSession& session) {
            if (self->giveUp) session.abandon();
        };
        co_return co_await testing::runTerminalSessionHeadless(std::move(config), clock_, std::move(settled));
    }
    void showGiveBackDialog(const KassaGiveBackNotice& notice) override { giveBacks.push_back(notice.title); }
    std::optional<std::string> lookupSubjectClientPhone(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }
    void showNotice(KassaReceiptNotice notice) override { notices.push_back(notice.text); }
    QCoro::Task<bool> askReceiptPrinted() override { co_return true; }
    QCoro::Task<KassaReprintChoice> askReprint(std::string, bool) override { co_return KassaReprintChoice::later; }
    bool isSuperAdmin() override { return false; }
    void showOperationError(const std::string& title, const std::string& text) override {
        logs.push_back(title + text);
    }
    void postStatus(const std::string&) override {}

    bool giveUp = false;
    std::vector<std::string> titles;
    std::vector<std::string> giveBacks;
    std::vector<std::string> logs;
    std::vector<std::string> notices;

private:
    Clock& clock_;
    std::shared_ptr<KassaApiClient> client_;
};

QCoro::Task<void> saleSaveCounting(int* saves, bool fail) {
    ++*saves;
    if (fail) throw StateError("Продажа не сохранена.");
    co_return;
}

class ShopSalePaymentTest : public testing::FiscalFixture {
protected:
    ShopSalePaymentTest() : shell(clock, client) {}
    void SetUp() override { outsideTerminalKeys().clear(); }
    ShopSalePayment sale(std::string method, bool fail = false) {
        ShopSalePayment payment;
        payment.saleId = "s-1";
        payment.parts = {{"goods", Money::fromKopecks(120000)}, {"bonus", Money()}};
        payment.methodText = std::move(method);
        payment.binding = KassaRegisterBinding{"pt_point", "SN-1"};
        int* counter = &saves;
        payment.save = [counter, fail] { return saleSaveCounting(counter, fail); };
        return payment;
    }
    SaleRegisterShell shell;
    int saves = 0;
};

TEST_F(ShopSalePaymentTest, ATransferMakesNoRegisterRequest) {
    run(payShopSaleByCard(&shell, &shell, sale("Перевод")));
    testing::spinPending();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(kassa.calls().empty());
}

TEST_F(ShopSalePaymentTest, ACashSaleSendsOneCashPaymentAfterTheSave) {
    kassa.scriptDefault({KassaScriptStep{"done"}});
    run(payShopSaleByCard(&shell, &shell, sale("cash")));
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(testing::spinUntil([&] { return !shell.notices.empty(); }));
    ASSERT_EQ(kassa.count("create"), 1U);
    const Json& body = kassa.calls()[0].body;
    EXPECT_EQ(body["method"], "cash");
    EXPECT_EQ(body["subject_kind"], "sale");
    EXPECT_EQ(body["amount_kopecks"], 120000);
    EXPECT_FALSE(body.contains("lines"));  // the zero bonus part is dropped
    EXPECT_EQ(shell.notices[0], "Чек пробит.");

    ShopSalePayment unbound = sale("cash");
    unbound.binding.reset();
    run(payShopSaleByCard(&shell, &shell, unbound));
    testing::spinPending();
    EXPECT_EQ(kassa.count("create"), 1U);
}

// A point without a register takes a card by hand: no terminal dialog, no
// register request, and the sale is saved.
TEST_F(ShopSalePaymentTest, ACardSaleAtAPointWithoutARegisterIsSavedWithoutTheRegister) {
    ShopSalePayment unbound = sale("Карта");
    unbound.binding.reset();
    run(payShopSaleByCard(&shell, &shell, unbound));
    testing::spinPending();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(shell.titles.empty());
    EXPECT_TRUE(kassa.calls().empty());
}

// Bonuses that cover the whole total leave no line: nothing goes to the
// register, by card or in cash, and the sale is saved.
TEST_F(ShopSalePaymentTest, ASalePaidWhollyByBonusesMakesNoRegisterRequest) {
    for (const char* method : {"Карта", "cash"}) {
        ShopSalePayment bonuses = sale(method);
        bonuses.parts = {{"goods", Money()}, {"bonus", Money()}};
        run(payShopSaleByCard(&shell, &shell, bonuses));
        testing::spinPending();
    }
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(shell.titles.empty());
    EXPECT_TRUE(kassa.calls().empty());
}

TEST_F(ShopSalePaymentTest, ACardSaleIsPaidThenSavedThenItsReceiptFollowed) {
    kassa.scriptDefault({KassaScriptStep{"paid"}});
    kassa.scriptReceipt({KassaScriptStep{"done"}});
    run(payShopSaleByCard(&shell, &shell, sale("Карта")));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(shell.titles, std::vector<std::string>{"Оплата покупки картой"});
    ASSERT_TRUE(testing::spinUntil([&] { return !shell.notices.empty(); }));
    EXPECT_EQ(kassa.kinds(), (std::vector<std::string>{"create", "receipt"}));
    EXPECT_EQ(kassa.calls()[1].operationId, kSaleCardId);
}

TEST_F(ShopSalePaymentTest, AnUnpaidCardStopsTheSaleBeforeSaving) {
    kassa.scriptDefault({KassaScriptStep{"payment_failed"}});
    shell.giveUp = true;
    try {
        run(payShopSaleByCard(&shell, &shell, sale("card")));
        ADD_FAILURE();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Оплата картой не прошла — продажа не оформлена.");
    }
    EXPECT_EQ(saves, 0);
}

TEST_F(ShopSalePaymentTest, AFailedSaveGivesTheCardPaymentBackAndStillFails) {
    kassa.scriptDefault({KassaScriptStep{"paid"}});
    kassa.scriptCancel({KassaScriptStep{"reversed"}});
    EXPECT_THROW(run(payShopSaleByCard(&shell, &shell, sale("card", true))), StateError);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(kassa.kinds(), (std::vector<std::string>{"create", "cancel"}));
    EXPECT_EQ(shell.giveBacks, std::vector<std::string>{"Оплата вернулась на карту"});
}

}  // namespace
}  // namespace nurv
