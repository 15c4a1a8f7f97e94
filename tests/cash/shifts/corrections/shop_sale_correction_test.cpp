// The shop sales journal read from the entity cache and the correction or
// cancellation of a sale: stock, cash rows (ids equal to Python's
// uuid.uuid5 of the operation id and the row's name), client balances, the
// sold bike, the staged operation, its repeat and the refusals.

#include "cash/shifts/corrections/shop_sale_correction.h"
#include "cash/shifts/corrections/shop_sales_journal.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/typed_decimal.h"
#include "core/words/cash_category_words.h"

#include <gtest/gtest.h>

#include <limits>

#include "golden/golden_payloads.h"
#include "intents/cash_intents_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

using testing::kIntentPoint;

// The ids are matched literally in the SQL and in the expected rows. The sale's two cash rows and
// its bike refer back to it through these constants.
constexpr const char* kSale = "5e000000-0000-4000-8000-000000000001";
constexpr const char* kPartA = "9a000000-0000-4000-8000-00000000000a";
constexpr const char* kPartB = "9a000000-0000-4000-8000-00000000000b";
constexpr const char* kClient = "c1000000-0000-4000-8000-000000000001";
constexpr const char* kBike = "b1000000-0000-4000-8000-000000000001";
constexpr const char* kSeller = "e0000000-0000-4000-8000-000000000005";
// The expected ids of the projected cash rows below are derived from this one, so a new value here
// means computing them again.
constexpr const char* kSaleCorrection = "c0c0c0c0-4444-4000-8000-000000000001";
constexpr const char* kOtherSaleCorrection = "c0c0c0c0-4444-4000-8000-000000000002";
// uuid.uuid5(UUID(kSaleCorrection), name)
constexpr const char* kRefundCard = "e3a073f5-d96b-57aa-82ec-c9d66d936035";
// Derived from the correction's id in the same way, under the name of the bonus row. Fixed ids
// mean that a repeated correction would address the same cash rows.
constexpr const char* kBonusReversal = "d341fd51-2973-513c-93d8-5908f7405994";

// Roles used here are "admin", which may correct a sale, and "employee", which may not.
LoginRecord saleLogin(const std::string& role) {
    LoginRecord login;
    login.id = 4;
    login.login = "anna";
    login.fullName = "Анна Кассир";
    login.role = role;
    return login;
}

// The tests share one path: seedSale fills the cache, correction builds an input from the sale as
// the journal reads it, applyShopSaleCorrection stages the operation and projects its effects, and
// the SQL helpers or the journal read the result back.
class ShopSaleCorrectionTest : public testing::CashIntentsTest {
protected:
    void SetUp() override {
        CashIntentsTest::SetUp();
        clock.setNow(Instant::fromMillisSinceEpoch(1767261600000));  // 2026-01-01T10:00:00Z
        seller.id = 12;
        seller.name = "Мария Продавец";
        // The same id the seeded sale has as employee_id, so the correction keeps the seller.
        seller.local_ref = kSeller;
    }
    // A sale of 2000: 1800 by card and 200 in bonuses, with one "Звонок" and two "Камера". The
    // stock seeded below is what remained after the sale, 4 and 0, so a full return gives 5 and 2.
    // The same payments are present twice, as entries inside the sale and as cash rows linked to
    // it.
    void seedSale(bool withBike = true) {
        Json sale = {{"id", kSale},
                     {"kind", "shop_sale"},
                     {"point_id", kIntentPoint},
                     {"occurred_at", "2025-12-31T12:00:00Z"},
                     {"cash_entries",
                      Json::array({{{"category", "Продажа магазина"}, {"amount", 1800}, {"payment_method", "card"}},
                                   {{"category", "Бонусы"}, {"amount", 200}, {"payment_method", "bonus"}}})},
                     {"stock_lines", Json::array({{{"part_id", kPartA}, {"quantity", 1}, {"name", "Звонок"}},
                                                  {{"part_id", kPartB}, {"quantity", 2}, {"name", "Камера"}}})},
                     {"total_amount", 2000},
                     {"bonus_amount", 200},
                     {"employee_id", kSeller},
                     {"client_id", kClient},
                     {"status", "applied"}};
        // The link to the bike is optional, but the bike's row is seeded either way.
        if (withBike) sale["inventory_sale"] = {{"bike_id", kBike}};
        putRow("business_operations", kSale, sale);
        putRow("cash_operations", "5e000000-0000-4000-8000-0000000000c1",
               {{"id", "5e000000-0000-4000-8000-0000000000c1"},
                {"type", "income"},
                {"amount", 1800},
                {"payment_method", "card"},
                {"point_id", kIntentPoint},
                {"entity_type", "business_operations"},
                {"entity_id", kSale}});
        putRow("cash_operations", "5e000000-0000-4000-8000-0000000000c2",
               {{"id", "5e000000-0000-4000-8000-0000000000c2"},
                {"type", "income"},
                {"amount", 200},
                {"payment_method", "bonus"},
                {"point_id", kIntentPoint},
                {"entity_type", "business_operations"},
                {"entity_id", kSale}});
        // The cached revision is 2 and stock_revision is 3. They differ so that a test can tell
        // which of the two counters was raised.
        putRow("parts", kPartA,
               {{"id", kPartA}, {"name", "Звонок"}, {"qty", 4}, {"stock_revision", 3}, {"point_id", kIntentPoint}}, 2);
        putRow("parts", kPartB,
               {{"id", kPartB}, {"name", "Камера"}, {"qty", 0}, {"stock_revision", 1}, {"point_id", kIntentPoint}});
        // The two balances have different values, so a sum credited to the wrong one is visible.
        putRow("clients", kClient, {{"id", kClient}, {"bonus_balance", 50}, {"balance", 10}});
        putRow("bikes", kBike, {{"id", kBike}, {"status", "sold"}, {"point_id", kIntentPoint}});
    }
    // Reads the journal anew on each call, so after a correction it gives the corrected sale.
    // ADD_FAILURE does not stop the test, which is why an empty entry is returned after it.
    ShopSaleJournalEntry journalSale() {
        for (const ShopSaleJournalEntry& entry : loadShopSalesJournal(*operations))
            if (entry.id == kSale) return entry;
        ADD_FAILURE() << "sale not in the journal";
        return {};
    }
    // Builds a complete input that is valid for the seeded sale; cases then change one field.
    // seedSale must run first, because the sale is looked up here. On a cancel the total is not
    // held to the rule about spent bonuses: 0 is accepted although 200 were spent.
    ShopSaleCorrectionInput correction(bool cancel, double total, const char* method,
                                       const char* id = kSaleCorrection) {
        ShopSaleCorrectionInput input;
        input.login = &admin;
        // Padded at the ends and with a wide gap inside; the stored reason is expected as "вернул
        // товар", so inner spaces are collapsed as well as trimmed.
        input.reason = "  вернул   товар ";
        input.cancel = cancel;
        input.operationId = id;
        input.pointId = kIntentPoint;
        input.total = Money::fromRoubles(total);
        // Taken from the journal now, so the input carries the sale's current revision. An input
        // kept from before another correction holds an older one.
        input.sale = journalSale();
        input.seller = seller;
        input.paymentMethod = method;
        PartStockRecord a;
        a.local_ref = kPartA;
        a.name = "Звонок";
        // The prices add up to the sale: 300 for one "Звонок" and 2 × 850 for "Камера" make 2000.
        a.selling_price = Money::fromKopecks(30000);
        // Has to match the stock_revision seeded for the part, or a correction that takes more of
        // it is refused as out of date.
        a.stock_revision = 3;
        PartStockRecord b;
        b.local_ref = kPartB;
        b.name = "Камера";
        b.selling_price = Money::fromKopecks(85000);
        b.stock_revision = 1;
        // The quantities as sold, so by default a correction changes the money and leaves the
        // stock alone.
        input.lines = {{a, 1}, {b, 2}};
        return input;
    }
    // Keeps to the rows a correction projected: they carry optimistic_operation_id, which the
    // seeded ones lack. Ordering by rowid shows them in the order they were inserted. In SQL a
    // null joined to text is null, so a row without one of these fields loses its whole line and
    // cannot match.
    std::vector<std::string> cashRows() {
        return testing::sqlite3Lines(
            file(),
            "SELECT entity_id || '|' || json_extract(payload_json, '$.entity_type') || '|' || "
            "json_extract(payload_json, '$.type') || '|' || json_extract(payload_json, '$.amount') || '|' || "
            "json_extract(payload_json, '$.payment_method') || '|' || json_extract(payload_json, '$.comment') || "
            "'|' || json_extract(payload_json, '$.date') FROM next_entity_cache WHERE entity_type = "
            "'cash_operations' AND json_extract(payload_json, '$.optimistic_operation_id') IS NOT NULL ORDER BY "
            "rowid");
    }
    // A missing row, a missing path and a JSON null come back alike as an empty string, which some
    // cases use to show that a key was not filled.
    std::string value(const char* type, const char* id, const char* path) {
        const std::vector<std::string> lines = testing::sqlite3Lines(
            file(), "SELECT json_extract(payload_json, '" + std::string(path) +
                        "') FROM next_entity_cache WHERE entity_type = '" + type + "' AND entity_id = '" + id + "'");
        return lines.empty() ? std::string() : lines.front();
    }
    // Used around refusals and repeats: equal snapshots mean that the cached rows, their revisions
    // and the number of outbox events stayed the same.
    std::vector<std::string> snapshot() {
        return testing::sqlite3Lines(file(),
                                     "SELECT entity_type || '|' || entity_id || '|' || revision || '|' || payload_json "
                                     "FROM next_entity_cache ORDER BY entity_type, entity_id; SELECT COUNT(*) FROM "
                                     "next_outbox_events");
    }
    // Kept as a member because each input points at it; a temporary would be gone before the
    // correction is applied.
    const LoginRecord admin = saleLogin("admin");
    EmployeeRecord seller;
};

TEST_F(ShopSaleCorrectionTest, TheJournalReadsTheSaleWithItsLines) {
    seedSale();
    const ShopSaleJournalEntry sale = journalSale();
    EXPECT_EQ(sale.pointId, kIntentPoint);
    EXPECT_EQ(sale.sellerId, kSeller);
    EXPECT_EQ(sale.clientId, kClient);
    EXPECT_DOUBLE_EQ(sale.totalAmount.roubles(), 2000);
    EXPECT_DOUBLE_EQ(sale.bonusAmount.roubles(), 200);
    ASSERT_EQ(sale.ledgerLines.size(), 2u);
    EXPECT_EQ(sale.ledgerLines.front().paymentMethod, "card");
    ASSERT_EQ(sale.stockLines.size(), 2u);
    EXPECT_EQ(sale.stockLines.back().quantity, 2);
    EXPECT_EQ(sale.inventoryId, kBike);
    EXPECT_EQ(sale.status, "applied");
    // A sale with no corrections counts as revision 1; the first correction makes it 2.
    EXPECT_EQ(sale.revision, 1);
    EXPECT_FALSE(sale.legacy);
    // The ledger holds card 1800 and bonus 200. Money goes back the way it was paid, so card is
    // offered first.
    EXPECT_EQ(preselectedShopSaleRefundMethod(sale), "card");
    EXPECT_EQ(
        shopSaleCancellationText(sale.totalAmount),
        "Продажа на 2\u00A0000\u00A0₽: деньги вернутся расходом из кассы, "
        "товар "
        "— "
        "на "
        "остаток.");
    // The sale's own cash rows are not listed again as legacy entries.
    EXPECT_EQ(loadShopSalesJournal(*operations).size(), 1u);
}

TEST_F(ShopSaleCorrectionTest, ACancelReturnsStockMoneyBonusAndTheBike) {
    seedSale();
    // The method is given as the word shown to the user and stored as "card". The total of 0 plays
    // no part, since the refund comes from what was paid.
    applyShopSaleCorrection(*operations, correction(true, 0, "Карта"));
    const std::string reason = "вернул товар";
    // The 2000 goes back in two rows: 1800 to the card, which is the total less the bonuses, and
    // 200 as a bonus reversal. The refund comes first. Both ids are fixed ones derived from the
    // operation id, and the date is the clock's day, not the day of the sale.
    EXPECT_EQ(cashRows(),
              (std::vector<std::string>{std::string(kRefundCard) +
                                            "|shop_sale_correction_refund|expense|1800|card|Возврат по "
                                            "продаже: " +
                                            reason + "|2026-01-01",
                                        std::string(kBonusReversal) +
                                            "|shop_sale_correction_bonus_reversal|expense|200|bonus|Возврат бонусов по "
                                            "отменённой продаже: " +
                                            reason + "|2026-01-01"}));
    // One piece returns to the 4 left, and both counters rise by one: stock_revision from 3 to 4
    // and the cached revision from 2 to 3.
    EXPECT_EQ(value("parts", kPartA, "$.qty"), "5");
    EXPECT_EQ(value("parts", kPartA, "$.stock_revision"), "4");
    EXPECT_EQ(value("parts", kPartA, "$.revision"), "3");
    EXPECT_EQ(value("parts", kPartB, "$.qty"), "2");
    EXPECT_EQ(value("bikes", kBike, "$.status"), "available");
    // The 200 spent bonuses join the 50 there were. The money balance stays at 10, because the
    // refund went to the card.
    EXPECT_EQ(value("clients", kClient, "$.bonus_balance"), "250");
    EXPECT_EQ(value("clients", kClient, "$.balance"), "10");
    EXPECT_EQ(value("business_operations", kSaleCorrection, "$.status"), "pending");
    EXPECT_EQ(value("business_operations", kSaleCorrection, "$.settlement_direction"), "refund");
    EXPECT_EQ(value("business_operations", kSaleCorrection, "$.settlement_method"), "card");
    // The settlement covers the 1800 of real money; the bonuses are outside it.
    EXPECT_EQ(value("business_operations", kSaleCorrection, "$.settlement_amount"), "1800.0");
    EXPECT_EQ(value("business_operations", kSaleCorrection, "$.contract_version"), "shop_sale_correction.v2");
    // Stock, cash, client and bike changes are projected locally, while one event carries the
    // whole correction.
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT entity_id FROM next_outbox_events"),
              std::vector<std::string>{kSaleCorrection});

    // The journal lays the correction over the sale: its revision goes from 1 to 2, the bonuses
    // drop to 0, and the status becomes the correction's "pending" although the sale itself was
    // applied.
    const ShopSaleJournalEntry after = journalSale();
    EXPECT_TRUE(after.cancelled);
    EXPECT_EQ(after.revision, 2);
    EXPECT_DOUBLE_EQ(after.bonusAmount.roubles(), 0);
    EXPECT_EQ(after.lastReason, reason);
    EXPECT_EQ(after.status, "pending");
    // A different operation id, so this is a second command and not a repeat of the first.
    EXPECT_EQ(
        failureOf([&] { applyShopSaleCorrection(*operations, correction(true, 0, "card", kOtherSaleCorrection)); }),
        kShopSaleAlreadyCancelledMessage);
}

// Parts that keep their stock under "quantity" (a null "qty" beside it
// counts as none) get the returned goods there.
TEST_F(ShopSaleCorrectionTest, ACancelReturnsStockUnderTheKeyThePartHad) {
    seedSale();
    // These rows take the place of the seeded ones, which keep their stock under "qty".
    putRow("parts", kPartA,
           {{"id", kPartA}, {"name", "Звонок"}, {"quantity", 4}, {"stock_revision", 3}, {"point_id", kIntentPoint}}, 2);
    putRow("parts", kPartB,
           {{"id", kPartB},
            {"name", "Камера"},
            {"qty", nullptr},
            {"quantity", 0},
            {"stock_revision", 1},
            {"point_id", kIntentPoint}});
    applyShopSaleCorrection(*operations, correction(true, 0, "Карта"));
    // The half after the bar is empty, so "qty" was not created for a part that lacked it, nor
    // filled for the one where it was null. The stock goes from 4 to 5 and from 0 to 2.
    EXPECT_EQ(value("parts", kPartA, "$.quantity") + "|" + value("parts", kPartA, "$.qty"), "5|");
    EXPECT_EQ(value("parts", kPartB, "$.quantity") + "|" + value("parts", kPartB, "$.qty"), "2|");
}

TEST_F(ShopSaleCorrectionTest, TheSameCorrectionAgainWritesNothing) {
    seedSale();
    // Built once and reused, so on the second call the sale in it still has revision 1 while the
    // journal is at 2. The repeat is recognised by its operation id before that difference could
    // be refused as stale.
    const ShopSaleCorrectionInput first = correction(false, 2500, "cash");
    applyShopSaleCorrection(*operations, first);
    const std::vector<std::string> before = snapshot();
    applyShopSaleCorrection(*operations, first);
    EXPECT_EQ(snapshot(), before);
    // Same id, different content. An id is bound to the first command stored under it, so the 2600
    // is refused rather than taken as a repeat of the 2500.
    ShopSaleCorrectionInput other = first;
    other.total = Money::fromRoubles(2600);
    EXPECT_EQ(failureOf([&] { applyShopSaleCorrection(*operations, other); }),
              "Shop sale correction operation id is already used by another command.");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ShopSaleCorrectionTest, EachDirectionWritesItsRows) {
    struct Case {
        const char* name;
        double total;
        const char* method;
        std::string direction;
        std::string settlement;
        std::vector<std::string> rows;  // kind|type|amount|method
    };
    // The direction follows from the new total against 2000. The same total by the same method
    // moves nothing. The same total by another method takes 1800 out by card and brings 1800 in by
    // cash, with a settlement amount of 0 and the 200 in bonuses untouched. A total of 1500
    // returns 500, and 2500 asks for 500 more. A refund to the client is "client_balance" in the
    // operation but "balance" in the cash row.
    const std::vector<Case> cases{
        {"none", 2000, "Карта", "none", "|0.0", {}},
        {"reallocate",
         2000,
         "Наличные",
         "reallocate",
         "cash|0.0",
         {"shop_sale_correction_reallocation_reversal|expense|1800|card",
          "shop_sale_correction_reallocated_payment|income|1800|cash"}},
        {"refund", 1500, "cash", "refund", "cash|500.0", {"shop_sale_correction_refund|expense|500|cash"}},
        {"refund to balance",
         1500,
         "Баланс",
         "refund",
         "client_balance|500.0",
         {"shop_sale_correction_refund|expense|500|balance"}},
        {"top up", 2500, "перевод", "top_up", "transfer|500.0", {"shop_sale_correction_top_up|income|500|transfer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("DELETE FROM next_entity_cache");
        // The cases share one operation id, so an event left in the outbox would make the next
        // case a reuse of that id by another command.
        db().execute("DELETE FROM next_outbox_events");
        seedSale();
        applyShopSaleCorrection(*operations, correction(false, c.total, c.method));
        EXPECT_EQ(value("business_operations", kSaleCorrection, "$.settlement_direction"), c.direction);
        EXPECT_EQ(value("business_operations", kSaleCorrection, "$.settlement_method") + "|" +
                      value("business_operations", kSaleCorrection, "$.settlement_amount"),
                  c.settlement);
        std::vector<std::string> rows;
        // Ids, comments and dates are left out here, since the cases differ in kind, direction,
        // amount and method.
        for (const std::string& line : testing::sqlite3Lines(
                 file(),
                 "SELECT json_extract(payload_json, '$.entity_type') || '|' || json_extract(payload_json, "
                 "'$.type') || '|' || json_extract(payload_json, '$.amount') || '|' || "
                 "json_extract(payload_json, '$.payment_method') FROM next_entity_cache WHERE entity_type = "
                 "'cash_operations' AND json_extract(payload_json, '$.optimistic_operation_id') IS NOT NULL "
                 "ORDER BY rowid")) {
            rows.push_back(line);
        }
        EXPECT_EQ(rows, c.rows);
        // One case credits the client: 10 plus the 500 refunded. In the others the money goes
        // through the register and the balance stays at 10.
        EXPECT_EQ(value("clients", kClient, "$.balance"), std::string(c.name) == "refund to balance" ? "510" : "10");
        // An update leaves the stock as sold.
        EXPECT_EQ(value("parts", kPartA, "$.qty"), "4");
    }
}

TEST_F(ShopSaleCorrectionTest, ACorrectionAfterMidnightLandsOnItsLocalDay) {
    // The sale itself is from 31 December, so the expected day cannot come from it.
    seedSale();
    clock.setNow(Instant::fromMillisSinceEpoch(1767306600000));  // 2026-01-01T22:30:00Z, 01:30 in Moscow
    applyShopSaleCorrection(*operations, correction(false, 1500, "cash"));
    // The day is stored twice, in the payload and in the business_date column, and both must be
    // the local 2 January although the UTC date is still the 1st.
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(payload_json, '$.date') || '|' || business_date "
                                    "FROM next_entity_cache WHERE json_extract(payload_json, "
                                    "'$.entity_type') = 'shop_sale_correction_refund'"),
              std::vector<std::string>{"2026-01-02|2026-01-02"});
}

TEST_F(ShopSaleCorrectionTest, StockChecksAndRefusalsWriteNothing) {
    // Without the bike the two part lines are the whole sale, so clearing them leaves nothing
    // sold.
    seedSale(false);
    const LoginRecord cashier = saleLogin("employee");
    struct Case {
        const char* name;
        std::function<void(ShopSaleCorrectionInput&)> edit;
        std::string message;
    };
    // Each edit breaks one rule of an otherwise valid refund of 500 in cash. "below bonus" asks
    // for 150 where 200 in bonuses were spent. "refund by transfer" fails because money is being
    // returned; the same method is accepted for a top up. "more than in stock" raises "Камера"
    // from 2 to 5, three more than sold with 0 left.
    const std::vector<Case> cases{
        {"cashier", [&](ShopSaleCorrectionInput& in) { in.login = &cashier; },
         "Изменять продажу может только администратор или суперадминистратор."},
        {"legacy", [](ShopSaleCorrectionInput& in) { in.sale.legacy = true; },
         "Историческая кассовая строка не содержит полного состава продажи и не может быть исправлена безопасно."},
        {"stale", [](ShopSaleCorrectionInput& in) { in.sale.revision = 2; }, kShopSaleStaleMessage},
        {"other point", [](ShopSaleCorrectionInput& in) { in.pointId = "a0a0a0a0-0000-4000-8000-000000000009"; },
         "Продажа относится к другой точке."},
        {"reason", [](ShopSaleCorrectionInput& in) { in.reason = " ок "; },
         "Укажите причину корректировки от 3 до 500 символов."},
        {"below bonus", [](ShopSaleCorrectionInput& in) { in.total = Money::fromRoubles(150); },
         "Сумма не может быть меньше уже списанных бонусов клиента."},
        {"refund by transfer", [](ShopSaleCorrectionInput& in) { in.paymentMethod = "перевод"; },
         "Для возврата выберите наличные, карту или баланс клиента."},
        {"no lines", [](ShopSaleCorrectionInput& in) { in.lines.clear(); },
         "В продаже должна остаться хотя бы одна позиция."},
        {"no part id", [](ShopSaleCorrectionInput& in) { in.lines.front().part.local_ref = " "; },
         "Не найден серверный идентификатор товара."},
        {"more than in stock", [](ShopSaleCorrectionInput& in) { in.lines.back().quantity = 5; },
         "Недостаточно товара \"Камера\": остаток 0."},
        {"stock moved", [](ShopSaleCorrectionInput& in) { in.lines.front().part.stock_revision = 2; },
         "Остаток товара \"Звонок\" изменился. Обновите данные и повторите."},
    };
    const std::vector<std::string> before = snapshot();
    for (const Case& c : cases) {
        // Built anew for each case, so one edit does not carry over into the next.
        ShopSaleCorrectionInput in = correction(false, 1500, "cash");
        // The stock revision matters when more goods are taken, so this case first raises "Звонок"
        // from 1 to 2. There are 4 in stock, which leaves the outdated revision, 2 against 3, as
        // the reason for the refusal.
        if (std::string(c.name) == "stock moved") in.lines.front().quantity = 2;
        c.edit(in);
        EXPECT_EQ(failureOf([&] { applyShopSaleCorrection(*operations, in); }), c.message) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    // Returning goods never checks the stock revision.
    ShopSaleCorrectionInput fewer = correction(false, 1500, "cash");
    // Two were sold and one is kept, so one returns and the stock goes from 0 to 1, even with a
    // revision of 99 that matches nothing.
    fewer.lines.back().quantity = 1;
    fewer.lines.back().part.stock_revision = 99;
    applyShopSaleCorrection(*operations, fewer);
    EXPECT_EQ(value("parts", kPartB, "$.qty"), "1");
}

TEST_F(ShopSaleCorrectionTest, TheJournalFollowsCorrectionsStatusAndLegacyRows) {
    seedSale();
    // An unlinked shop income row of the register is its own legacy entry;
    // a repair income is not a sale.
    putRow("cash_operations", "old-1",
           {{"type", "income"}, {"category", "Запчасти"}, {"amount", 400}, {"date", "2025-11-03"}});
    // The category contains the same word for parts as the row above, so that word alone must not
    // make a row a sale.
    putRow("cash_operations", "old-2",
           {{"type", "income"}, {"category", "Ремонт запчасти"}, {"amount", 900}, {"date", "2025-11-03"}});
    // The sale's own event is marked as sent, yet the journal is expected to show "applied": the
    // status stored with the sale outranks that of its event.
    putEvent("ev-1", "business_operations", kSale, Json::object(), "Sent", 1);
    std::vector<ShopSaleJournalEntry> journal = loadShopSalesJournal(*operations);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal.front().id, kSale);
    EXPECT_EQ(journal.front().status, "applied");
    // The prefix keeps entries made from bare cash rows apart from sales, whose ids are used as
    // they are.
    EXPECT_EQ(journal.back().id, "legacy:old-1");
    EXPECT_TRUE(journal.back().legacy);
    EXPECT_DOUBLE_EQ(journal.back().totalAmount.roubles(), 400);

    applyShopSaleCorrection(*operations, correction(false, 1500, "cash"));
    // Read again, the sale shows the new total and the direction of its latest correction, and its
    // status is now that of the correction.
    const ShopSaleJournalEntry updated = journalSale();
    EXPECT_EQ(updated.revision, 2);
    EXPECT_DOUBLE_EQ(updated.totalAmount.roubles(), 1500);
    EXPECT_EQ(updated.settlementDirection, "refund");
    EXPECT_EQ(updated.status, "pending");
    // Changes the event's status directly in the database. The journal turns "Sent" into "sent",
    // which shows that the status follows the outbox while the correction awaits its result.
    db().execute("UPDATE next_outbox_events SET status = 'Sent' WHERE entity_id = ?", {kSaleCorrection});
    EXPECT_EQ(journalSale().status, "sent");

    // A backwards period is read forwards; the point filter keeps others out.
    ShopSalesJournalFilter period;
    // The start lies after the end. Swapped, the period covers the sale of 31 December at 12:00
    // UTC and leaves out the legacy row of 3 November, hence one entry.
    period.from = Instant::parseIso8601("2025-12-31T23:00:00");
    period.to = Instant::parseIso8601("2025-12-01T08:00:00");
    EXPECT_EQ(loadShopSalesJournal(*operations, period).size(), 1u);
    ShopSalesJournalFilter other;
    other.pointIds = std::set<std::string>{"a0a0a0a0-0000-4000-8000-000000000009"};
    EXPECT_TRUE(loadShopSalesJournal(*operations, other).empty());
    ShopSalesJournalFilter both;
    // The filter holds point ids in lower case. The legacy row has no point, so it drops out once
    // a filter is set, and the sale alone remains.
    both.pointIds = std::set<std::string>{"a0a0a0a0-0000-4000-8000-000000000009", toLowerText(kIntentPoint)};
    EXPECT_EQ(loadShopSalesJournal(*operations, both).size(), 1u);
    // An empty set is not the same as an unset filter: unset listed both entries above, while
    // empty lists none.
    ShopSalesJournalFilter none;
    none.pointIds = std::set<std::string>{};
    EXPECT_TRUE(loadShopSalesJournal(*operations, none).empty()) << "no point in scope lets no sale through";
}

TEST(ShopSalesJournalReadersTest, LinesAndEntriesAreReadLeniently) {
    // The first line uses other key names, a number as text and an upper-case id, which comes back
    // in lower case. The other three are dropped without an error: a count of 0, a line with no
    // id, and an element that is not an object.
    const std::vector<ShopSaleLine> lines =
        parseShopSaleLines(Json::array({{{"product_id", "ABC"}, {"qty", "3"}, {"label", "Седло"}},
                                        {{"id", "x"}, {"count", 0}},
                                        {{"quantity", 2}},
                                        5}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().partId, "abc");
    EXPECT_EQ(lines.front().quantity, 3);
    EXPECT_EQ(lines.front().name, "Седло");
    // final_amount is preferred to amount, so 12.5 is read and not 99, with a comma accepted as
    // the decimal mark. The second entry is left out because 0.004 is less than half a kopeck.
    const std::vector<SaleLedgerLine> entries = parseSaleCashEntries(
        Json::array({{{"final_amount", "12,5"}, {"amount", 99}, {"payment_type", "Карта"}}, {{"amount", 0.004}}}));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_DOUBLE_EQ(entries.front().amount.roubles(), 12.5);
    // The reader keeps the method as written; turning "Карта" into "card" happens later, in the
    // correction.
    EXPECT_EQ(entries.front().paymentMethod, "Карта");
    // A value that is not an array gives no entries and raises no error.
    EXPECT_TRUE(parseSaleCashEntries(Json("x")).empty());
    // The bike may be named in the first text or in the second. The word for a bike is not enough
    // by itself: a rental, "Прокат", is not a sale.
    EXPECT_TRUE(isShopBikeSaleKey(cashRecordWordKey("Магазин: новый велосипед", "")));
    EXPECT_TRUE(isShopBikeSaleKey(cashRecordWordKey("Продажа", "старый велосипед Stels")));
    EXPECT_FALSE(isShopBikeSaleKey(cashRecordWordKey("Прокат", "велосипед")));
}

// A sold quantity is the server's: past the stock bound the line is left
// out, so that no correction returns or takes that many to or from a stock.
TEST(ShopSalesJournalReadersTest, ALineWhoseQuantityPassesTheStockBoundIsLeftOut) {
    struct Case {
        const char* name;
        Json quantity;
        bool kept;
    };
    // The cases are written around the constant and not as literals, so they follow it if the
    // bound changes. The bound itself is still accepted, one more is not, and numbers and text are
    // held to the same limit.
    const Case cases[] = {
        {"one", 1, true},
        {"at the bound", kMaxStockQuantity, true},
        {"at the bound as text", std::to_string(kMaxStockQuantity), true},
        {"past the bound", kMaxStockQuantity + 1, false},
        {"past the bound as text", std::to_string(kMaxStockQuantity + 1), false},
        {"a real past the bound", 1e12, false},
        {"the largest int64", std::numeric_limits<std::int64_t>::max(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second line is valid in each case, which shows that leaving out one line does not
        // discard its neighbours.
        const std::vector<ShopSaleLine> lines =
            parseShopSaleLines(Json::array({{{"part_id", "p-1"}, {"quantity", c.quantity}, {"name", "Седло"}},
                                            {{"part_id", "p-2"}, {"quantity", 2}, {"name", "Звонок"}}}));
        ASSERT_EQ(lines.size(), c.kept ? 2u : 1u);
        EXPECT_EQ(lines.back().partId, "p-2");
        if (c.kept) {
            // The expected value passes through the lenient reader because the case may hold the
            // quantity as a number or as text.
            EXPECT_EQ(lines.front().quantity, toIntLenient(c.quantity));
        }
    }
}

// A sale's correction to a new price and its cancellation over amounts
// whole, with kopecks, large and inexact as a double: the staged operations
// and the rows they project, byte for byte as recorded before the sale's
// money became one value.
TEST_F(ShopSaleCorrectionTest, ThePayloadsAreTheRecordedOnesByteForByte) {
    // Declared outside the loop, so one object serves the payloads of all the rounds.
    testing::RandomIds ids;
    std::string payloads;
    // The amounts lead to both directions against the 2000 sold: 1500 makes a total of 3200 and a
    // top up of 1200, while 250.5 makes 1950.5 and a refund of 49.5.
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) {
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        seedSale();
        ShopSaleCorrectionInput changed = correction(false, amount + 1700, "cash");
        // Keeps the price in step with the total: the two "Камера" cost 1700, so the first line
        // must cost the amount itself.
        changed.lines[0].part.selling_price = Money::fromRoubles(amount);
        applyShopSaleCorrection(*operations, changed);
        payloads += "## " + shopSaleCancellationText(Money::fromRoubles(amount)) + "\n" +
                    testing::storedCashPayloads(db(), ids, "'cash_operations', 'clients'");
        // The cancellation uses the same operation id and needs the sale uncorrected, so the
        // database is cleared and seeded again.
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        seedSale();
        applyShopSaleCorrection(*operations, correction(true, 2000, "card"));
        // The rows of clients are recorded too, since a cancellation gives the spent bonuses back.
        payloads += testing::storedCashPayloads(db(), ids, "'cash_operations', 'clients'");
    }
    testing::expectGoldenPayloads(payloads, "cash/shifts/golden/shop_sale_correction.golden");
}

// A sale's correction down to a refund onto the client's balance by amounts
// with kopecks and inexact as a double, and to the same total paid another
// way: the staged operations, the cash rows and the client, byte for byte as
// recorded before the sale's money became one value.
TEST_F(ShopSaleCorrectionTest, TheSettlementPayloadsAreTheRecordedOnesByteForByte) {
    testing::RandomIds ids;
    std::string payloads;
    // Each settlement starts from the untouched sale, because the operation id is the same and a
    // corrected sale would have another total to refund from.
    const auto reset = [this] {
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        seedSale();
    };
    // Each refund leaves a total above the 200 in bonuses; the largest, 1500, leaves 500. The
    // 1234567.89 of the test above has no place here, as it exceeds the sale.
    for (const double refund : {1500.0, 250.5, 0.01, 0.3, 0.1 + 0.2}) {
        reset();
        // The total is the sale less the refund, computed in doubles, so an inexact result such as
        // 2000 - 0.01 reaches the conversion to Money.
        applyShopSaleCorrection(*operations, correction(false, 2000 - refund, "balance"));
        payloads += "## refund " + formatRublesExact(Money::fromRoubles(refund)) + "\n" +
                    testing::storedCashPayloads(db(), ids, "'cash_operations', 'clients'");
    }
    reset();
    // The total is unchanged and the method is not, so this is the case where 1800 moves from card
    // to cash and no money is owed either way.
    applyShopSaleCorrection(*operations, correction(false, 2000, "cash"));
    payloads += "## paid another way\n" + testing::storedCashPayloads(db(), ids, "'cash_operations', 'clients'");
    testing::expectGoldenPayloads(payloads, "cash/shifts/golden/shop_sale_settlements.golden");
}

}  // namespace
}  // namespace nurv
