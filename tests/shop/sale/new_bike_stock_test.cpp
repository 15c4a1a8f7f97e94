// A new bike model entered with its first stock: the dialog's checks in
// order, the legacy backend's new part row with its queued create, and on
// the next backend the card followed by a stock receipt of the quantity.

#include "shop/sale/new_bike_stock_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_shop_sale_host.h"
#include "shop_sale_fixture.h"

namespace nurv {
namespace {

using testing::runTask;
using testing::sqlite3Output;

// The id cardOf hands back for a saved card. The next-backend test seeds a part under this same
// id, so the stock receipt that follows the save has a row to raise.
const char* const kNewCard = "5a5a5a5a-0000-4000-8000-0000000000c1";

// Stands in for the card save: it notes the card and answers with a fixed id, and writes nothing
// to the file. It is a free function because a coroutine keeps its parameters in its own frame,
// while the captures of a lambda coroutine die with the lambda object.
QCoro::Task<std::string> cardOf(std::vector<ShopPartCard>* cards, ShopPartCard card) {
    cards->push_back(card);
    co_return std::string(kNewCard);
}

class NewBikeStockTest : public testing::ShopSaleTest {
public:
    // The base SetUp runs first because the host is built from *store and *database. The tests
    // then pick the backend on the host before they submit.
    void SetUp() override {
        ShopSaleTest::SetUp();
        host = std::make_unique<testing::FakeShopSaleHost>(*store, *database, clock);
        host->loginRecord = &admin;
        host->point = point;
        host->employee = employee;
        // This lambda is no coroutine itself; it just returns the task of cardOf, so its capture
        // of this is not read after the call.
        saver = [this](ShopPartCard card) { return cardOf(&cards, std::move(card)); };
    }
    // Fills a fresh dialog session, runs the submit to its end and returns the first refusal, or
    // an empty string when nothing was refused. The purchase price defaults to "0", which the
    // dialog accepts.
    std::string submit(const std::string& name, const std::string& quantity, const std::string& selling,
                       const std::string& purchase = "0") {
        auto session = std::make_shared<NewShopBikeDialogState>();
        session->host = host.get();
        session->saveShopPartCard = saver;
        session->point = host->point;
        session->mounted = true;
        // The closure is stored in the session itself, so it holds a raw pointer; a shared_ptr
        // here would make the session own itself and never be freed.
        session->close = [raw = session.get()] { raw->mounted = false; };
        session->nameText = name;
        // The blanks around the article are deliberate: both backends' tests expect it stored as
        // SM-1.
        session->articleText = " SM-1 ";
        session->quantityText = quantity;
        session->sellingPriceText = selling;
        session->purchasePriceText = purchase;
        runTask(submitNewShopBike(session));
        // The session starts mounted and its close handler clears the flag, so closed tells how
        // the latest submit ended.
        closed = !session->mounted;
        // The first refusal in the dialog's order: the name or point, then
        // each number's under its field.
        if (!session->error.empty()) return session->error;
        // Pointers keep the loop from copying the optionals, hence the two stars: one for the
        // pointer, one for the optional.
        for (const std::optional<std::string>* refusal :
             {&session->quantityRefusal, &session->purchasePriceRefusal, &session->sellingPriceRefusal})
            if (*refusal) return **refusal;
        return std::string();
    }

    std::unique_ptr<testing::FakeShopSaleHost> host;
    std::vector<ShopPartCard> cards;
    SaveShopPartCard saver;
    bool closed = false;
};

TEST_F(NewBikeStockTest, TheDialogRefusesBadInputInOrderAndKeepsItOpen) {
    EXPECT_EQ(submit("  ", "1", "30000"), "Введите название велосипеда");
    EXPECT_EQ(submit("Stern", "1.5", "30000"), "Укажите количество целым числом больше нуля.");
    EXPECT_EQ(submit("Stern", "два", "30000"), "Укажите количество целым числом больше нуля.");
    EXPECT_EQ(submit("Stern", "2", "0,0"), "Укажите цену продажи");
    // The bounds of a stock and of one amount, up to the largest int64.
    EXPECT_EQ(submit("Stern", "1000000000", "30000", "abc"), "Введите сумму цифрами, например 1\u00a0500,50.")
        << "at the bound the quantity passes (the purchase price then stops it)";
    EXPECT_EQ(submit("Stern", "1000000001", "30000"), "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.");
    EXPECT_EQ(submit("Stern", "9223372036854775807", "30000"),
              "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.");
    // Twenty digits do not fit an int64, yet the answer must still be the bound's text, not the
    // one for unreadable input.
    EXPECT_EQ(submit("Stern", "99999999999999999999", "30000"),
              "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.");
    EXPECT_EQ(submit("Stern", "2", "1 000 000 000"),
              "Сумма не может быть больше 999 999 999,99 ₽.");
    // This amount is 9223372036854775808 kopecks, one more than the largest int64, so a conversion
    // that wraps round would show up here as a negative or small sum.
    EXPECT_EQ(submit("Stern", "2", "30000", "92233720368547758,08"),
              "Сумма не может быть больше 999 999 999,99 ₽.");
    EXPECT_EQ(submit("Stern", "2", "30000", "-5"), "Сумма не может быть отрицательной.");
    EXPECT_FALSE(closed);
    // The list is not emptied between submits, so this covers the whole run of refusals above.
    EXPECT_TRUE(cards.empty());
}

TEST_F(NewBikeStockTest, OnTheLegacyBackendANewPartRowIsCreatedAndQueued) {
    host->backend = BackendKind::legacy;
    EXPECT_EQ(submit("Stern Motion", " 2 ", "30000,50", "0"), "");
    EXPECT_TRUE(closed);
    // In SQLite the comparison id < 0 yields 1, so the leading 1 checks the sign of the new row's
    // id without fixing its value. The typed 30000,50 is stored as 30000.5.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT (id < 0) || '|' || name || '|' || sku || '|' || category || '|' || "
                            "quantity || '|' || selling_price || '|' || local_state FROM parts_cache"),
              "1|Stern Motion|SM-1|Новые велосипеды|2|30000.5|pending_create");
    EXPECT_EQ(sqlite3Output(file(), "SELECT operation_type || '|' || table_name FROM outbox_operations"),
              "table.create|parts");
    EXPECT_EQ(host->status, "Новый велосипед добавлен на остатки магазина");
}

TEST_F(NewBikeStockTest, OnTheNextBackendTheCardIsSavedAndItsStockReceived) {
    // The fake save writes no row, so the card is seeded here with a stock of 0; the receipt of 2
    // must then leave exactly 2.
    seedPart(kNewCard, "Stern Motion", 0, 30000);
    EXPECT_EQ(submit("Stern Motion", "2", "30000"), "");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].category, "Новые велосипеды");
    EXPECT_EQ(cards[0].sku, "SM-1");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.kind') || '|' || json_extract(payload_json, "
                            "'$.comment') FROM next_entity_cache WHERE entity_type = 'business_operations'"),
              "stock_receipt|Остаток внесён при создании карточки магазина.");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE "
                            "entity_type = 'parts' AND entity_id = '" +
                                std::string(kNewCard) + "'"),
              "2");
    EXPECT_EQ(host->status, "Новый велосипед добавлен на остатки магазина");
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace nurv
