// The partial return of a rental of three items through its flow against the
// seeded file: ids from the dialog in upper case and with blanks, a reason of
// 500 characters, a refund to the balance, and the refusals (every item, an
// item returned elsewhere meanwhile, a reason of 501 characters), each
// leaving the file as it was.

#include "core/base/text.h"

#include <gtest/gtest.h>

#include <string>

#include "rental_change_flow_fixture.h"

namespace nurv::testing {
namespace {

const char* const kThirdItem = "11111111-0000-4000-8000-000000000003";

class PartialCloseFlowTest : public RentalChangeFlowTest {
protected:
    void SetUp() override {
        RentalChangeFlowTest::SetUp();
        seedBikeRented(kSeedBikeC);
        seedItem(kThirdItem, kSeedBikeC, 600, "active");
    }
    static PartialReturnResult choiceOf(std::set<std::string> keys, std::string reason = "") {
        PartialReturnResult result;
        result.returnedItemKeys = std::move(keys);
        result.reason = std::move(reason);
        return result;
    }
    std::string operationField(const std::string& path) {
        return sqlite3Output(file(), "SELECT json_extract(payload_json,'$." + path +
                                         "') FROM next_entity_cache WHERE entity_type='business_operations'");
    }
};

TEST_F(PartialCloseFlowTest, UpperCaseIdsWithBlanksReturnTheirItemsAndTheRentalRidesOn) {
    const std::string upper = toUpperText(kSeedItemB);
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
    EXPECT_EQ(nextRuns, std::vector<std::string>{operationField("id")});
    EXPECT_TRUE(applied.applied());
    EXPECT_FALSE(*partialFlag);
}

TEST_F(PartialCloseFlowTest, ARefundToTheBalanceAsksNoRegister) {
    kassa.binding = KassaBinding{"kassa-1"};
    partialAnswer = choiceOf({kThirdItem});
    partialAnswer->refundAmount = 150;
    partialAnswer->refundMethod = "balance";
    partialClose(listRows());

    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(operationField("kind"), "partial_rental_return");
    EXPECT_EQ(operationField("refund_amount"), "150.0");
    EXPECT_EQ(field("rental_items", kThirdItem, "status"), "completed");
    EXPECT_EQ(field("clients", kSeedClient, "balance"), "150.0");
    EXPECT_TRUE(kassa.refunds.empty());
    EXPECT_TRUE(kassa.refundReceipts.empty());
    const std::string money = "150\u00a0₽";
    const std::string rest = "Остальной прокат продолжает действовать";
    EXPECT_EQ(lastStatus(), "Возврат 1 поз. инвентаря и " + money + " клиенту поставлен в очередь. " + rest);
    EXPECT_EQ(nextRuns.size(), 1u);
}

TEST_F(PartialCloseFlowTest, RefusalsLeaveTheFileAsItWas) {
    struct Case {
        const char* name;
        PartialReturnResult choice;
        std::function<void()> meanwhile;
        std::string error;
    };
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
        c.meanwhile();
        const std::string before = dump();
        partialAnswer = c.choice;
        partialClose(rows);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, "Инвентарь не возвращён");
        EXPECT_EQ(errors[0].second, c.error);
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(nextRuns.empty());
        EXPECT_FALSE(*partialFlag);
    }
}

}  // namespace
}  // namespace nurv::testing
