// The shop sale operation: what one recorded cash sale leaves in the file,
// the edge cases of stock, bonus, replay and a stored intent, and that a
// refused sale leaves the file unchanged.

#include "shop/sale/shop_sale_operation.h"
#include "core/base/errors.h"
#include "shop/sale/shop_sale_intents.h"

#include "support/child_process.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>

#include "shop_sale_fixture.h"

namespace nurv {
namespace {

using testing::kBell;
using testing::kBottle;
using testing::kChain;
using testing::kSaleId;
using testing::kSeedClient;
using testing::sqlite3Output;

// Adds nothing to ShopSaleTest; it gives these tests a suite name of their own and lets
// ShopSaleRefusalTest below derive from the same set-up and helpers.
class ShopSaleOperationTest : public testing::ShopSaleTest {};

// Feeds the payload to a Python script on its standard input and returns what it prints, trimmed
// so a closing newline does not spoil the comparison. It needs python3 on the PATH. A wait that
// fails is only an EXPECT, so the function still returns a string and the caller's comparison runs
// as well.
std::string pythonFingerprint(const std::string& payload) {
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral(NURV_SHOP_TEST_DIR "/sale/shop_sale_fingerprint.py")});
    process.write(QByteArray::fromStdString(payload));
    // Closing the channel is what gives the script end of input; a reader that takes stdin to its
    // end would otherwise wait until the wait below gives up.
    process.closeWriteChannel();
    EXPECT_TRUE(testing::waitUntilEnded(process));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

TEST_F(ShopSaleOperationTest, ACashSaleOfTwoAccessoriesLeavesStockCashOperationAndIntent) {
    // The cash is the full price of the lines: 2 × 500 + 300 = 1300.
    const ShopSaleSaveResult result = record(cashSale({line(kBottle, "Фляга", 2), line(kBell, "Звонок", 1)}, 1300));
    EXPECT_EQ(result.operationId, kSaleId);
    EXPECT_FALSE(result.alreadyRecorded);
    // The first number is the stock: the bottle goes from 5 to 3 and the bell from 3 to 2. The
    // other two numbers stand one higher for the sold parts than for the chain, which is not in
    // the sale and must keep its row as seeded.
    EXPECT_EQ(partState(kBottle), "3|3|4");
    EXPECT_EQ(partState(kBell), "2|3|4");
    EXPECT_EQ(partState(kChain), "2|2|3");
    // Two accessories paid together make one cash row with the whole 1300, not a row per line.
    EXPECT_EQ(count("entity_type = 'cash_operations'"), "1");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.payment_method') || '|' || "
                            "json_extract(payload_json, '$.payment_type_display') || '|' || "
                            "json_extract(payload_json, '$.entity_id') || '|' || json_extract(payload_json, "
                            "'$.amount') FROM next_entity_cache WHERE entity_type = 'cash_operations'"),
              std::string("cash|Наличные|") + kSaleId + "|1300.0");
    EXPECT_EQ(operation("kind") + "|" + operation("status") + "|" + operation("total_amount"),
              "shop_sale|pending|1300.0");
    // Compared as text, so the order of the lines, the order of the keys and the JSON types are
    // all fixed here: quantity is a number and bonus_eligible is a true boolean.
    EXPECT_EQ(operation("stock_lines"), std::string("[{\"part_id\":\"") + kBottle +
                                            "\",\"quantity\":2,\"bonus_eligible\":true},{\"part_id\":\"" + kBell +
                                            "\",\"quantity\":1,\"bonus_eligible\":true}]");
    // The query has no WHERE, so a second outbox event of whatever type would add a line and fail
    // the test. The stock changes and the cash row therefore travel inside the one operation and
    // queue nothing of their own.
    EXPECT_EQ(sqlite3Output(file(), "SELECT entity_type || '|' || entity_id || '|' || status FROM next_outbox_events"),
              std::string("business_operations|") + kSaleId + "|Pending");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(value, '$.state') || '|' || json_extract(value, '$.summary') "
                            "FROM app_meta WHERE key = 'shop_sale_intent:" +
                                std::string(kSaleId) + "'"),
              "QueuedUnacknowledged|Фляга × 2, Звонок × 1 — 1 300 ₽");
    const std::string payload =
        sqlite3Output(file(), "SELECT payload_json FROM next_outbox_events WHERE entity_type = 'business_operations'");
    // The fingerprint listed for the sale must equal the one Python works out from the stored
    // outbox payload, so a change to the fingerprint on one side alone fails here. at(0) throws on
    // an empty list instead of reading past it.
    EXPECT_EQ(pythonFingerprint(payload), listUnacknowledgedShopSales(*store).at(0).fingerprint);

    acknowledgeShopSaleIntent(*store, kSaleId);
    EXPECT_EQ(intents(), "");
    // The first acknowledgement removed the intent, so a second one for the same sale finds
    // nothing and is an error, not a silent success.
    EXPECT_THROW(acknowledgeShopSaleIntent(*store, kSaleId), StateError);
}

TEST_F(ShopSaleOperationTest, LinesOfOnePartAreFoldedAndCheckedTogether) {
    // The bottle comes as 1 and then 2, with the bell between them. Folded it is 3, so the stock
    // goes from 5 to 2, and the money is 3 × 500 + 300 = 1800. The folded line keeps the place of
    // its first appearance: bottle at index 0, bell at index 1.
    record(cashSale({line(kBottle, "Фляга", 1), line(kBell, "Звонок", 1), line(kBottle, "Фляга", 2)}, 1800));
    EXPECT_EQ(partState(kBottle), "2|3|4");
    EXPECT_EQ(operation("stock_lines[0].quantity") + "|" + operation("stock_lines[1].part_id"),
              std::string("3|") + kBell);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(value, '$.summary') FROM app_meta WHERE key LIKE "
                            "'shop_sale_intent:%'"),
              "Фляга × 3, Звонок × 1 — 1 800 ₽");
}

// Parts that keep their stock under "quantity" (as the tile reads them) are
// sold from it, and their new stock stays under that key.
TEST_F(ShopSaleOperationTest, StockUnderQuantityIsSoldAndKeptUnderQuantity) {
    // Two shapes of a part without a usable "qty": the bottle has the key with a JSON null, the
    // bell has no such key. The text "absent" is only a marker that is not null; it never reaches
    // the payload.
    for (const auto& [id, qty] : {std::pair<const char*, Json>{kBottle, Json()}, {kBell, Json("absent")}}) {
        Json payload = Json::object({{"id", id},
                                     {"name", "Деталь"},
                                     {"quantity", 10},
                                     {"selling_price", 100},
                                     {"point_id", testing::kSeedPoint},
                                     {"stock_revision", 2},
                                     {"revision", 3}});
        if (qty.is_null()) payload["qty"] = nullptr;
        seedRow("parts", id, payload, 3);
    }
    record(cashSale({line(kBottle, "Деталь", 1), line(kBell, "Деталь", 1)}, 200));
    for (const char* id : {kBottle, kBell}) {
        // One piece sold takes "quantity" from 10 to 9 and stock_revision from 2 to 3.
        // json_extract gives SQL NULL both for a missing key and for a JSON null, so '-' says that
        // no new stock was written under "qty" in either shape.
        EXPECT_EQ(sqlite3Output(file(),
                                "SELECT json_extract(payload_json, '$.quantity') || '|' || "
                                "ifnull(json_extract(payload_json, '$.qty'), '-') || '|' || "
                                "json_extract(payload_json, '$.stock_revision') FROM next_entity_cache "
                                "WHERE entity_type = 'parts' AND entity_id = '" +
                                    std::string(id) + "'"),
                  "9|-|3")
            << id;
    }
}

TEST_F(ShopSaleOperationTest, SaleLinesStopAtTheQuantityBound) {
    // The stock is as large as the bound, so a line at the bound is not short of goods and the
    // quantity limit is what refuses the sale.
    seedPart(kChain, "Цепь", kMaxStockQuantity, 1);
    const std::string before = fileState();
    EXPECT_EQ(refusal(cashSale({line(kChain, "Цепь", INT64_MAX)}, 1)),
              "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.");
    // Either line alone is within the bound; their sum is twice the bound. The limit must
    // therefore hold for the folded quantity as well as for a single line.
    EXPECT_EQ(refusal(cashSale({line(kChain, "Цепь", kMaxStockQuantity), line(kChain, "Цепь", kMaxStockQuantity)}, 1)),
              "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.");
    EXPECT_EQ(fileState(), before);
}

// One row of the table below. The stock is Json so that a case can store it as a number or as
// text, and the bonus is in roubles.
struct RefusalCase {
    const char* name;
    Json stock;
    std::int64_t quantity;
    double bonus;
    const char* expected;  // "none" when the sale is recorded
};

class ShopSaleRefusalTest : public ShopSaleOperationTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ShopSaleRefusalTest, StockAndBonusLimits) {
    const RefusalCase& c = GetParam();
    seedPart(kChain, "Цепь", c.stock, 900);
    // Cash and bonus together always pay 900 a piece: three pieces without a bonus take 2700 in
    // cash, one piece with a bonus of 300 takes 600, and with 300.01 it takes 599.99. The sums
    // agree, so only the stock or the balance can refuse.
    ShopSaleRecordInputs in = cashSale({line(kChain, "Цепь", c.quantity)}, 900.0 * c.quantity - c.bonus);
    in.client = client;
    in.bonusAmount = Money::fromRoubles(c.bonus);
    // Taken after the chain is seeded, so the seeding itself does not count as a change made by
    // the sale.
    const std::string before = fileState();
    EXPECT_EQ(refusal(in), c.expected);
    // The helper answers "none" when nothing was refused. A refused sale must leave the file as it
    // was; a recorded one must leave exactly its own intent.
    if (std::string(c.expected) != "none") {
        EXPECT_EQ(fileState(), before);
    } else {
        EXPECT_EQ(intents(), std::string("shop_sale_intent:") + kSaleId);
    }
}

// A stock of 2.99995 is 0.00005 short of 3 and passes; 2.9 is 0.1 short and is refused, with the
// stock shown to three decimals. The text "3,0" is read as 3. The client has 300 in bonuses: all
// of it may be spent, one kopeck more may not. Case names become part of the test names, so they
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ShopSaleRefusalTest,
                         ::testing::Values(RefusalCase{"StockWithinTolerance", 2.99995, 3, 0, "none"},
                                           RefusalCase{"StockShort", 2.9, 3, 0,
                                                       "Недостаточно товара \"Цепь\": остаток 2.900, требуется 3."},
                                           RefusalCase{"StockAsCommaText", "3,0", 3, 0, "none"},
                                           RefusalCase{"BonusAtTheBalance", 3, 1, 300, "none"},
                                           RefusalCase{"BonusAKopeckOver", 3, 1, 300.01,
                                                       "Недостаточно бонусов: доступно 300.00, требуется 300.01."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopSaleOperationTest, ABonusAtTheBalanceLeavesItZeroAndWritesTheBonusRow) {
    // The bottle costs 500, paid as 200 in cash and 300 in bonuses. The operation's total is the
    // whole 500, while the cash rows keep the two parts separate.
    ShopSaleRecordInputs in = cashSale({line(kBottle, "Фляга", 1)}, 200);
    in.client = client;
    in.bonusAmount = Money::fromKopecks(30000);
    record(in);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.bonus_balance') || '|' || revision FROM "
                            "next_entity_cache WHERE entity_type = 'clients'"),
              "0.0|5");
    EXPECT_EQ(operation("total_amount") + "|" + operation("bonus_amount") + "|" + operation("client_id"),
              std::string("500.0|300.0|") + kSeedClient);
    // Sorted by amount, since the order in which the two rows were written is not promised by the
    // query.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.payment_method') || '|' || "
                            "json_extract(payload_json, '$.amount') FROM next_entity_cache WHERE entity_type = "
                            "'cash_operations' ORDER BY json_extract(payload_json, '$.amount')"),
              "cash|200.0\nbonus|300.0");
}

TEST_F(ShopSaleOperationTest, AWholeBonusPaymentRecordsNoCashEntriesAndOneBonusRow) {
    // No cash at all is allowed here because the bonus covers the bell's 300, so the total is
    // still above zero. The empty cash_entries list does not mean an empty ledger: the bonus has
    // its own cash_operations row.
    ShopSaleRecordInputs in = cashSale({line(kBell, "Звонок", 1)}, 0);
    in.client = client;
    in.bonusAmount = Money::fromKopecks(30000);
    record(in);
    EXPECT_EQ(operation("cash_entries"), "[]");
    EXPECT_EQ(operation("total_amount"), "300.0");
    EXPECT_EQ(count("entity_type = 'cash_operations' AND json_extract(payload_json, '$.payment_method') = 'bonus'"),
              "1");
}

TEST_F(ShopSaleOperationTest, BonusNeedsAClubCardOwner) {
    ShopSaleRecordInputs in = cashSale({line(kBell, "Звонок", 1)}, 200);
    in.bonusAmount = Money::fromKopecks(10000);
    // Two refusals with different words: no client chosen at all, and a client chosen who has no
    // card.
    EXPECT_EQ(refusal(in), "Для оплаты бонусами выберите владельца клубной карты.");
    in.client = client;
    in.client->has_card = false;
    EXPECT_EQ(refusal(in), "Оплата бонусами доступна только владельцу клубной карты.");
    EXPECT_EQ(intents(), "");
}

TEST_F(ShopSaleOperationTest, TheSameOperationTwiceWritesNothingTheSecondTime) {
    record(cashSale({line(kBottle, "Фляга", 1)}, 500));
    // Acknowledged before the replay, so no stored intent stands in the way and the repeated
    // operation id alone decides the answer. The state is taken after this step, which also proves
    // that the replay does not bring the intent back.
    acknowledgeShopSaleIntent(*store, kSaleId);
    const std::string after = fileState();
    const ShopSaleSaveResult again = record(cashSale({line(kBottle, "Фляга", 1)}, 500));
    EXPECT_TRUE(again.alreadyRecorded);
    EXPECT_EQ(fileState(), after);
}

TEST_F(ShopSaleOperationTest, AStoredIntentRefusesTheNextSaleAndChangesNothing) {
    // The stored value is deliberately unreadable. The key alone must block the next sale, and the
    // listing must still show it: the id comes from the key's ending and the summary falls back to
    // a general text.
    db().execute("INSERT INTO app_meta (key, value) VALUES ('shop_sale_intent:older', 'not json')");
    ShopSaleRecordInputs in = cashSale({line(kBottle, "Фляга", 1)}, 500);
    // A different id from the default one, so the sale counts as a new one and not as a replay.
    in.operationId = "5e5e5e5e-0000-4000-8000-000000000002";
    const std::string before = fileState();
    EXPECT_THROW(record(in), PendingShopSaleIntentError);
    EXPECT_EQ(fileState(), before);
    const std::vector<UnacknowledgedShopSale> listed = listUnacknowledgedShopSales(*store);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].operationId, "older");
    EXPECT_EQ(listed[0].summary, "Предыдущая продажа магазина");
}

TEST_F(ShopSaleOperationTest, OnlineIsACardPaymentAndTheTotalMustBePositive) {
    ShopSaleRecordInputs in = cashSale({line(kBottle, "Фляга", 1)}, 500);
    // The payment is stored as the method "card", while the label chosen by the cashier stays as
    // the displayed type.
    in.paymentLabel = "Онлайн";
    record(in);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.payment_method') || '|' || "
                            "json_extract(payload_json, '$.payment_type_display') FROM next_entity_cache "
                            "WHERE entity_type = 'cash_operations'"),
              "card|Онлайн");
    // The recorded sale's intent has to go first, or the refusals below could come from the
    // pending intent instead of from the checks they are meant for. The sales that follow also
    // carry ids of their own, so none is taken for a replay.
    acknowledgeShopSaleIntent(*store, kSaleId);
    ShopSaleRecordInputs zero = cashSale({line(kBottle, "Фляга", 1)}, 0);
    zero.operationId = "5e5e5e5e-0000-4000-8000-000000000003";
    EXPECT_EQ(refusal(zero), "Сумма продажи должна быть больше нуля.");
    ShopSaleRecordInputs bad = cashSale({line(kBottle, "Фляга", 1)}, 500);
    bad.operationId = "not-a-uuid";
    EXPECT_EQ(refusal(bad), "shop sale operation id must have a valid server UUID.");
    ShopSaleRecordInputs noPart = cashSale({line("", "Фляга", 1)}, 500);
    noPart.operationId = "5e5e5e5e-0000-4000-8000-000000000004";
    EXPECT_EQ(refusal(noPart), "Не найден серверный идентификатор запчасти.");
}

TEST_F(ShopSaleOperationTest, AUsedBikeIsMarkedSoldOnce) {
    InventoryItemRecord bike;
    // The spaces around the name are there on purpose: the summary below must show it trimmed.
    bike.name = " Stels Navigator ";
    bike.local_ref = testing::kSeedBikeA;
    // No stock lines: the sale consists of the bike and an income line of 1500000 kopecks, which
    // is the 15000 roubles taken in cash.
    ShopSaleRecordInputs in = cashSale({}, 15000);
    in.incomeLines = {
        SaleIncomeLine{"Магазин: старый велосипед", Money::fromKopecks(1500000), "Продажа старого велосипеда."}};
    in.usedBike = bike;
    record(in);
    EXPECT_EQ(operation("inventory_sale.bike_id"), testing::kSeedBikeA);
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE "
                            "entity_type = 'bikes' AND entity_id = '" +
                                std::string(testing::kSeedBikeA) + "'"),
              "sold");
    EXPECT_EQ(listUnacknowledgedShopSales(*store).at(0).summary, "Stels Navigator — 15 000 ₽");
    acknowledgeShopSaleIntent(*store, kSaleId);
    // With the first id the sale would be a replay; a new id makes the bike's "sold" status the
    // reason for the refusal.
    in.operationId = "5e5e5e5e-0000-4000-8000-000000000005";
    EXPECT_EQ(refusal(in), "Велосипед уже продан.");
}

}  // namespace
}  // namespace nurv
