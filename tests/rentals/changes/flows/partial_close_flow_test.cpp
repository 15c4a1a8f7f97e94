// The partial return of a rental of three items through its flow against the
// seeded file: ids from the dialog in upper case and with blanks, a reason of
// 500 characters, a refund to the balance, a cash refund with its refund
// receipt step, and the refusals (every item, an item returned elsewhere
// meanwhile, a reason of 501 characters), each leaving the file as it was.

#include "core/base/text.h"
#include "rentals/changes/screens/flows/cash_refund_receipt.h"

#include <gtest/gtest.h>

#include <string>

#include "rental_change_flow_fixture.h"

namespace nurv::testing {
namespace {

// Differs from the seeded item ids only as a third row of the same rental: SetUp adds it, so the
// dialog gets three rows, and two can go back while one stays out.
const char* const kThirdItem = "11111111-0000-4000-8000-000000000003";

class PartialCloseFlowTest : public RentalChangeFlowTest {
protected:
    // The base SetUp comes first, because the two seeding calls write into the file it prepares.
    // The bike is seeded before the item that refers to it.
    void SetUp() override {
        RentalChangeFlowTest::SetUp();
        seedBikeRented(kSeedBikeC);
        seedItem(kThirdItem, kSeedBikeC, 600, "active");
    }
    // The keys form a std::set, so the order a test writes them in is lost and duplicates
    // collapse. No refund is set here; tests that need one fill refundAmount and refundMethod on
    // the result afterwards.
    static PartialReturnResult choiceOf(std::set<std::string> keys, std::string reason = "") {
        PartialReturnResult result;
        result.returnedItemKeys = std::move(keys);
        result.reason = std::move(reason);
        return result;
    }
    // The path is given without the leading "$.", which is added here. The query has neither LIMIT
    // nor ORDER BY, so it suits a file that holds a single business operation.
    std::string operationField(const std::string& path) {
        return sqlite3Output(file(), "SELECT json_extract(payload_json,'$." + path +
                                         "') FROM next_entity_cache WHERE entity_type='business_operations'");
    }
};

TEST_F(PartialCloseFlowTest, UpperCaseIdsWithBlanksReturnTheirItemsAndTheRentalRidesOn) {
    // The padded key begins with a blank and so sorts ahead of kSeedItemA in the set, yet item_ids
    // below must list A before B in their stored spelling. The payload order therefore does not
    // come from the order of the keys.
    const std::string upper = toUpperText(kSeedItemB);
    // 500 characters is the longest reason accepted; the refusal tests use 501.
    partialAnswer = choiceOf({" " + upper + " ", kSeedItemA}, std::string(500, 'r'));
    partialClose(listRows());

    EXPECT_TRUE(errors.empty()) << errorText();
    ASSERT_EQ(partialDialogs.size(), 1u);
    EXPECT_EQ(partialDialogs[0].rows.size(), 3u);
    EXPECT_TRUE(partialDialogs[0].isPaid);
    EXPECT_EQ(operationField("kind"), "rental_partial_close");
    EXPECT_EQ(operationField("item_ids"), std::string("[\"") + kSeedItemA + "\",\"" + kSeedItemB + "\"]");
    EXPECT_EQ(operationField("reason").size(), 500u);
    EXPECT_EQ(field("rental_items", kSeedItemA, "status"), "completed");
    EXPECT_EQ(field("rental_items", kSeedItemB, "status"), "completed");
    EXPECT_EQ(field("rental_items", kThirdItem, "status"), "active");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "available");
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
    EXPECT_EQ(lastStatus(), "Возврат 2 поз. инвентаря поставлен в очередь. Остальной прокат продолжает действовать");
    // One follow-up run is expected, and it must carry the id of the operation just staged.
    EXPECT_EQ(nextRuns, std::vector<std::string>{operationField("id")});
    EXPECT_TRUE(applied.applied());
    // The flag has to be down again once the flow ends; the refusal cases check the same, so
    // neither outcome may leave it raised.
    EXPECT_FALSE(*partialFlag);
}

TEST_F(PartialCloseFlowTest, ACashRefundStartsTheRefundReceiptStepOnlyWithTheRegisterBound) {
    struct Case {
        const char* name;
        bool bound;
        std::vector<RentalKassaSubjectPayment> payments;
        bool answer;
        bool asked;
        bool printed;
    };
    // The refund is 15000 kopecks in each case. A rental payment of 15000 covers it, so the
    // receipt prints without a question although the answer is false. With 14999 the question
    // comes first and the true answer prints. The deposit of 90000 is larger than the refund but
    // does not count as a rental payment, so the question is asked and false prints nothing.
    const std::vector<Case> cases = {
        {"no register at the point", false, {{"rental", 15000}}, true, false, false},
        {"a covering rental payment", true, {{"rental", 15000}}, false, false, true},
        {"a kopeck short, printed on request", true, {{"rental", 14999}}, true, true, true},
        {"a deposit only, no receipt chosen", true, {{"deposit", 90000}}, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case returns an item of its own, the others riding on.
        const std::string item = "11111111-0000-4000-8000-00000000001" + std::to_string(n);
        // The counter moves on after both ids have used it, so the first case pairs an item and a
        // bike that both end in 10. A one-digit suffix keeps the last id group at twelve
        // characters, which limits the table to ten cases.
        const std::string bike = "b1b1b1b1-0000-4000-8000-00000000001" + std::to_string(n++);
        seedBikeRented(bike);
        seedItem(item, bike, 600, "active");
        kassa.binding = c.bound ? std::optional<KassaBinding>(KassaBinding{"kassa-1"}) : std::nullopt;
        kassa.payments = c.payments;
        // The fixture's records pile up over the loop, while the checks below compare exact
        // contents, so they are emptied per case. kassa.refunds is left alone because it must stay
        // empty throughout.
        kassa.paymentQueries.clear();
        kassa.refundReceipts.clear();
        receiptQuestions.clear();
        receiptAnswer = c.answer;
        partialAnswer = choiceOf({item});
        partialAnswer->refundAmount = Money::fromKopecks(15000);
        partialAnswer->refundMethod = "cash";
        partialClose(listRows());
        // The receipt step can still be pending when partialClose returns, so it is given its turn
        // before its records are read.
        spinPending();

        EXPECT_TRUE(errors.empty()) << errorText();
        EXPECT_EQ(field("rental_items", item, "status"), "completed");
        EXPECT_EQ(kassa.paymentQueries, c.bound ? std::vector<std::string>{std::string("rental:") + kSeedRental}
                                                : std::vector<std::string>{});
        // The question states the refund in roubles: 15000 kopecks appear as 150.
        EXPECT_EQ(receiptQuestions, c.asked ? std::vector<double>{150} : std::vector<double>{});
        ASSERT_EQ(kassa.refundReceipts.size(), c.printed ? 1u : 0u);
        if (c.printed) {
            EXPECT_EQ(kassa.refundReceipts[0].amountKopecks, 15000);
            EXPECT_EQ(kassa.refundReceipts[0].subjectId, kSeedRental);
        }
        EXPECT_TRUE(kassa.refunds.empty());
    }
}

TEST_F(PartialCloseFlowTest, TheRefundReceiptStepNeedsABindingAndAKopeck) {
    struct Case {
        bool bound;
        double amount;
        bool started;
    };
    // The payment of 100000 kopecks covers the largest refund in the table, 300 roubles or 30000
    // kopecks, so no question stands between the step and its receipt.
    kassa.payments = {{"rental", 100000}};
    // The amount is judged after rounding to kopecks: 0.004 roubles is 0.4 of a kopeck and becomes
    // zero, so nothing starts, while 0.006 is 0.6 and becomes one kopeck, which is enough.
    const std::vector<Case> cases = {{false, 300, false}, {true, 0, false},   {true, 0.004, false},
                                     {true, 0.006, true}, {true, 0.01, true}, {true, 300, true}};
    for (const Case& c : cases) {
        kassa.refundReceipts.clear();
        std::optional<KassaBinding> binding;
        if (c.bound) binding = KassaBinding{"kassa-1"};
        EXPECT_EQ(startRefundReceiptStep(this, binding, kSeedRental, Money::fromRoubles(c.amount)), c.started)
            << c.amount;
        spinPending();
        EXPECT_EQ(kassa.refundReceipts.size(), c.started ? 1u : 0u) << c.amount;
    }
}

TEST_F(PartialCloseFlowTest, ARefundToTheBalanceAsksNoRegister) {
    kassa.binding = KassaBinding{"kassa-1"};
    partialAnswer = choiceOf({kThirdItem});
    partialAnswer->refundAmount = Money::fromKopecks(15000);
    partialAnswer->refundMethod = "balance";
    partialClose(listRows());

    EXPECT_TRUE(errors.empty()) << errorText();
    // With a refund the operation is of another kind than the plain return in the first test,
    // which stages rental_partial_close.
    EXPECT_EQ(operationField("kind"), "partial_rental_return");
    EXPECT_EQ(operationField("refund_amount"), "150.0");
    EXPECT_EQ(field("rental_items", kThirdItem, "status"), "completed");
    EXPECT_EQ(field("clients", kSeedClient, "balance"), "150.0");
    EXPECT_TRUE(kassa.refunds.empty());
    EXPECT_TRUE(kassa.refundReceipts.empty());
    // The status text is compared exactly, so the blank before the rouble sign must be the
    // non-breaking one.
    const std::string money = "150\u00a0₽";
    const std::string rest = "Остальной прокат продолжает действовать";
    EXPECT_EQ(lastStatus(), "Возврат 1 поз. инвентаря и " + money + " клиенту поставлен в очередь. " + rest);
    EXPECT_EQ(nextRuns.size(), 1u);
}

// A card refund of a partial return that the refund operation refuses (a
// reason over 500 characters) is refused before the terminal is asked.
TEST_F(PartialCloseFlowTest, ARefusedCardRefundNeverReachesTheTerminal) {
    kassa.binding = KassaBinding{"kassa-1"};
    partialAnswer = choiceOf({kThirdItem}, std::string(501, 'r'));
    partialAnswer->refundAmount = Money::fromKopecks(15000);
    partialAnswer->refundMethod = "card";
    const std::string before = dump();
    partialClose(listRows());

    EXPECT_TRUE(kassa.refunds.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Инвентарь не возвращён");
    EXPECT_EQ(dump(), before);
}

TEST_F(PartialCloseFlowTest, RefusalsLeaveTheFileAsItWas) {
    struct Case {
        const char* name;
        PartialReturnResult choice;
        std::function<void()> meanwhile;
        std::string error;
    };
    // The second case closes item B after the rows were listed, so the flow receives rows that
    // still show it as active and has to notice the difference in the file itself.
    const Case cases[] = {
        {"every item", choiceOf({kSeedItemA, kSeedItemB, kThirdItem}), [] {},
         "Для возврата всего инвентаря используйте обычное закрытие проката."},
        {"returned elsewhere meanwhile", choiceOf({kSeedItemB}),
         [this] { seedItem(kSeedItemB, kSeedBikeB, 600, "completed"); },
         "Состав проката уже изменился на другом устройстве. Обновите список и выберите возвращённый инвентарь ещё "
         "раз."},
        {"501-character reason", choiceOf({kSeedItemA}, std::string(501, 'r')), [] {},
         "Причина частичного закрытия не должна превышать 500 символов."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        const std::vector<RentalRecord> rows = listRows();
        // The order matters: rows are listed first so that they can go stale, and the dump is
        // taken after the outside change so that the comparison covers the flow's own writes
        // alone.
        c.meanwhile();
        const std::string before = dump();
        partialAnswer = c.choice;
        partialClose(rows);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, "Инвентарь не возвращён");
        EXPECT_EQ(errors[0].second, c.error);
        EXPECT_EQ(dump(), before);
        // nextRuns is not cleared between cases, so a run queued by an earlier refusal would show
        // here too.
        EXPECT_TRUE(nextRuns.empty());
        EXPECT_FALSE(*partialFlag);
    }
}

}  // namespace
}  // namespace nurv::testing
