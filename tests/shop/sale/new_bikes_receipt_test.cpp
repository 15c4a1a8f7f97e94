// The receipt of new bikes by product and quantity: the form sends only
// what it may and keeps the quantities of a failed send; on the next
// backend each product gets a stock receipt of its own, and a product not
// among the shop's new bikes fails the whole receipt before any is staged.

#include "shop/sale/new_bikes_receipt.h"
#include "core/text/typed_decimal.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_shop_sale_host.h"
#include "shop_sale_fixture.h"

namespace nurv {
namespace {

using testing::runTask;
using testing::sqlite3Output;

const char* const kTrail = "5a5a5a5a-0000-4000-8000-0000000000b1";
const char* const kCity = "5a5a5a5a-0000-4000-8000-0000000000b2";

// The quantities are noted before the throw, so a failed send still counts as one call. The
// exception is kept in the task and reaches the form when it awaits the save.
QCoro::Task<bool> answerSave(bool saved, std::vector<std::map<std::string, std::int64_t>>* sent,
                             std::map<std::string, std::int64_t> quantities) {
    sent->push_back(quantities);
    if (!saved) throw StateError("Сервер не ответил");
    co_return true;
}

TEST(NewBikesReceiptForm, SendsOnlyWhatItMayAndKeepsTheQuantitiesOfAFailedSend) {
    // In each case typed is what the fields hold, sends is how many times save must be called, and
    // cleared means both that the fields are emptied and that the form is closed. The errors are
    // keyed by product id.
    const struct {
        const char* name;
        std::map<std::string, std::string> typed;
        bool sending;
        bool allowed;
        bool saves;
        std::size_t sends;
        bool cleared;
        int notices;
        std::map<std::string, std::string> errors;
    } cases[] = {
        {"saved", {{"a", " 3 "}, {"b", ""}}, false, true, true, 1, true, 0, {}},
        {"failed", {{"a", "3"}}, false, true, false, 1, false, 1, {}},
        {"nothing readable",
         {{"a", "0"}, {"b", "два"}},
         false,
         true,
         true,
         0,
         false,
         0,
         {{"a", kTypedQuantityMissingText}, {"b", kTypedQuantityUnreadableText}}},
        // One field that is no quantity holds the whole receipt back.
        {"one field unreadable",
         {{"a", "3"}, {"b", "2 шт"}, {"c", "1,5"}, {"d", "1000000001"}},
         false,
         true,
         true,
         0,
         false,
         0,
         {{"b", kTypedQuantityUnreadableText}, {"c", kTypedQuantityUnreadableText}, {"d", kStockQuantityTooLargeText}}},
        {"already sending", {{"a", "3"}}, true, true, true, 0, false, 0, {}},
        {"not allowed", {{"a", "3"}}, false, false, true, 0, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These locals live for one case, and the handlers below refer to them; that holds because
        // runTask finishes the send before the case ends.
        std::vector<std::map<std::string, std::int64_t>> sent;
        int notices = 0;
        bool closed = false;
        auto state = std::make_shared<NewBikesReceiptState>();
        state->quantities = c.typed;
        state->sending = c.sending;
        state->allowed = c.allowed;
        state->shown = true;
        const bool saves = c.saves;
        state->save = [saves, &sent](std::map<std::string, std::int64_t> quantities) {
            return answerSave(saves, &sent, std::move(quantities));
        };
        // Set for every case but expected to fire in the failed one alone, with this exact text
        // and a display time of 4 seconds.
        state->notice = [&notices](const std::string& text, int seconds) {
            EXPECT_EQ(text, kNewBikesReceiptRetryNotice);
            EXPECT_EQ(seconds, 4);
            ++notices;
        };
        state->close = [&closed] { closed = true; };
        runTask(receiveNewBikesStock(state));
        // An ASSERT, because sent[0] below may be read only if the call was really made.
        ASSERT_EQ(sent.size(), c.sends);
        if (c.sends == 1) {
            // The typed " 3 " arrives as the number 3, and the blank field of product b is left
            // out instead of being sent as zero or refused.
            EXPECT_EQ(sent[0], (std::map<std::string, std::int64_t>{{"a", 3}}));
        }
        // The fields and the form go together: after a failed send the 3 must still be there for
        // another try.
        EXPECT_EQ(state->quantities.empty(), c.cleared);
        EXPECT_EQ(closed, c.cleared);
        EXPECT_EQ(notices, c.notices);
        // The flag must end as it began. After a saved or failed send it is false again, while a
        // call refused because a send is running must leave that send's true in place.
        EXPECT_EQ(state->sending, c.sending);
        // A zero counts as missing, words and fractions as unreadable, and 1000000001 is one above
        // the stock bound. In the mixed case the good field a gets no error, though it is held
        // back with the rest.
        EXPECT_EQ(state->errors, c.errors);
    }
}

// Seeds two new bikes with a stock of 1 each and lists them at the desk's point beside a chain,
// which is an ordinary part and must not be receivable here.
class NewBikesReceiptTest : public testing::ShopSaleTest {
public:
    void SetUp() override {
        ShopSaleTest::SetUp();
        host = std::make_unique<testing::FakeShopSaleHost>(*store, *database, clock);
        host->loginRecord = &admin;
        host->point = point;
        host->employee = employee;
        std::int64_t number = 10;
        // A bike is needed twice: as a stored row, which a receipt on the next backend raises, and
        // as a record in the host's list, where the product is looked up. Both start at quantity
        // 1, so the tests can work out the stock they expect.
        for (const auto& [id, name] : {std::pair{kTrail, "Трейл 29"}, std::pair{kCity, "Сити 28"}}) {
            seedPart(id, name, 1, 45000);
            PartStockRecord bike = testing::shopPart(++number, id, name, 1, 45000, "Новые велосипеды");
            // The record is put at the desk's own point; a later test moves one to point 99 to
            // make it unusable.
            bike.point_id = point.id;
            host->partList.push_back(bike);
        }
        PartStockRecord chain = testing::shopPart(3, testing::kChain, "Цепь", 2, 900, "Трансмиссия");
        chain.point_id = point.id;
        host->partList.push_back(chain);
    }
    // Lists the staged receipts as kind:part:quantity joined by commas, reading the first line of
    // each. With no receipts group_concat gives NULL, which prints as an empty string, so "" means
    // that nothing was staged.
    std::string receipts() {
        return sqlite3Output(file(),
                             "SELECT group_concat(json_extract(payload_json, '$.kind') || ':' || "
                             "json_extract(payload_json, '$.lines[0].part_id') || ':' || "
                             "json_extract(payload_json, '$.lines[0].quantity'), ',') FROM next_entity_cache "
                             "WHERE entity_type = 'business_operations'");
    }
    std::string stockOf(const char* id) {
        return sqlite3Output(file(),
                             "SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE "
                             "entity_type = 'parts' AND entity_id = '" +
                                 std::string(id) + "'");
    }

    std::unique_ptr<testing::FakeShopSaleHost> host;
};

TEST_F(NewBikesReceiptTest, EachProductGetsAStockReceiptOfItsOwn) {
    EXPECT_EQ(newBikesForReceipt(host->partList).size(), 2u) << "the chain is no new bike";
    const bool saved = runTask(receiveNewBikesIntoStock(host.get(), {{kTrail, 3}, {kCity, 2}}));
    EXPECT_TRUE(saved);
    const std::string staged = receipts();
    // Searched for instead of compared whole, because group_concat without an ordering promises no
    // order of the receipts.
    EXPECT_NE(staged.find(std::string("stock_receipt:") + kTrail + ":3"), std::string::npos) << staged;
    EXPECT_NE(staged.find(std::string("stock_receipt:") + kCity + ":2"), std::string::npos) << staged;
    // One comma joins two entries, so this catches a third receipt as well as the two products
    // being merged into one.
    EXPECT_EQ(std::count(staged.begin(), staged.end(), ','), 1) << "two receipts";
    // The seeded stock of 1 plus the 3 received; the city bike goes from 1 to 3 in the same way.
    EXPECT_EQ(stockOf(kTrail), "4");
    EXPECT_EQ(stockOf(kCity), "3");
    EXPECT_EQ(host->status, kNewBikesReceivedStatus);
}

TEST_F(NewBikesReceiptTest, AProductThatIsNoNewBikeOfTheShopFailsTheWholeReceipt) {
    // Two ways to be wrong: a real part of another category, and an id that is in no list.
    for (const char* other : {testing::kChain, "5a5a5a5a-0000-4000-8000-0000000000ff"}) {
        SCOPED_TRACE(other);
        EXPECT_THROW(runTask(receiveNewBikesIntoStock(host.get(), {{kTrail, 3}, {other, 1}})), StateError);
        EXPECT_EQ(receipts(), "");
        // The trail bike is a valid line in both rounds, so its unchanged stock shows that the
        // products are checked before anything is written.
        EXPECT_EQ(stockOf(kTrail), "1");
    }
}

// The second card sits at a point the desk may not use: nothing is staged,
// not even the first card's receipt, so a second press cannot add it again.
TEST_F(NewBikesReceiptTest, ACardAtAPointTheDeskCannotUseStagesNoLineAtAll) {
    for (PartStockRecord& part : host->partList)
        if (newBikeProductId(part) == kCity) part.point_id = 99;
    // Pressed twice because the harm would add up: if the trail's line got through each time, its
    // stock would go from 1 to 4 and then to 7.
    for (int press = 0; press < 2; ++press) {
        EXPECT_THROW(runTask(receiveNewBikesIntoStock(host.get(), {{kTrail, 3}, {kCity, 2}})), StateError);
        EXPECT_EQ(receipts(), "");
        EXPECT_EQ(stockOf(kTrail), "1");
        EXPECT_EQ(stockOf(kCity), "1");
    }
    EXPECT_NE(host->status, kNewBikesReceivedStatus);
}

// On the legacy backend the raised stock holds the same bound as a receipt
// of the next backend: nothing is queued or written when it would pass it.
TEST_F(NewBikesReceiptTest, ALegacyCardIsNotRaisedAboveTheStockBound) {
    host->backend = BackendKind::legacy;
    // The trail bike starts at 999999999, so adding 2 passes the bound by one and adding 1 lands
    // on it exactly.
    for (PartStockRecord& part : host->partList)
        if (newBikeProductId(part) == kTrail) part.quantity = kMaxStockQuantity - 1;
    EXPECT_THROW(runTask(receiveNewBikesIntoStock(host.get(), {{kCity, 1}, {kTrail, 2}})), StateError);
    // The city bike's line is within the bound, yet it must not be queued either: the bound is
    // checked for the whole receipt first.
    EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM outbox_operations"), "0");
    EXPECT_EQ(host->reloads, 0);

    EXPECT_TRUE(runTask(receiveNewBikesIntoStock(host.get(), {{kCity, 1}, {kTrail, 1}})));
    // The queued quantity is the new total and not the number received: 999999999 + 1 for the
    // trail bike, 1 + 1 for the city bike. The inner query sorts by rowid so that the rows are
    // joined in the order they were queued.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT group_concat(json_extract(payload_json, '$.quantity'), ',') FROM "
                            "(SELECT payload_json FROM outbox_operations ORDER BY rowid)"),
              "1000000000,2");
}

}  // namespace
}  // namespace nurv
