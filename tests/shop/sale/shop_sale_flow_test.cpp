// The sale of goods from the cart through a scripted sale dialog: what a
// cash sale leaves in the file, a sale to a debtor, a card sale whose
// recording fails, a debt payment that cannot be booked, the gate of a stored intent with its recovery answers,
// the cart re-check, the dialog's checks, and the legacy backend's rows
// written in one transaction.

#include "shop/sale/shop_sale_flow.h"
#include "core/base/errors.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "shop/sale/shop_sale_commit.h"
#include "shop/sale/shop_sale_intents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_shop_sale_host.h"
#include "shop_sale_fixture.h"

namespace nurv {
namespace {

using testing::kBell;
using testing::kBottle;
using testing::kChain;
using testing::kSeedClient;
using testing::runTask;
using testing::sqlite3Output;

// Drives the sale flow against a fake host and checks both the SQLite file and what the host noted
// down. A cart given to sell() passes the intent gate and the cart re-check, then reaches the
// scripted dialog, whose confirm() submits it. Other tests call sellShopGoods directly to set
// options and prices that the dialog would not pass on. The legacy fixture reuses the same set-up
// with another backend and its own tables. The coroutine here raises a counter, so the sign-in
// test can tell how often the repair check ran.
QCoro::Task<void> countCheck(int* checks) {
    ++*checks;
    co_return;
}

// The fields at the end shape the next dialog: its client, bonus text and number of confirmations.
// The host's lists and dialogErrors keep growing over several sales in one test, so a test either
// counts the total or clears them between sales.
class ShopSaleFlowTest : public testing::ShopSaleTest {
public:
    void SetUp() override {
        ShopSaleTest::SetUp();
        // The host is built from the dereferenced store and database, so the base SetUp has to run
        // before this line.
        host = std::make_unique<testing::FakeShopSaleHost>(*store, *database, clock);
        host->loginRecord = &admin;
        host->point = point;
        host->employee = employee;
        // Carts use the numeric ids 11, 12 and 13, while the refs tie each part to its seeded row.
        // Stock and prices repeat the seeded values; a test that changes one side alone creates a
        // stale shop list. The chain's category keeps it out of the sum that a bonus may cover.
        host->partList = {testing::shopPart(11, kBottle, "Фляга", 5, 500),
                          testing::shopPart(12, kBell, "Звонок", 3, 300),
                          testing::shopPart(13, kChain, "Цепь", 2, 900, "Запчасти")};
        host->clientList = {client};
        // The dialog shows the cart's lines and confirms them once.
        host->saleDialogScript = [this](std::shared_ptr<QuickShopSaleState> session) { return confirm(session); };
    }
    // Walks the host's part list rather than the cart, so lines come in list order and a cart id
    // the host does not know is dropped.
    std::vector<QuickSaleLine> linesOf(const AccessoryCart& cart) {
        std::vector<QuickSaleLine> lines;
        for (const PartStockRecord& part : host->partList) {
            if (cart.contains(part.id)) lines.push_back({part, cart.at(part.id)});
        }
        return lines;
    }
    QCoro::Task<void> confirm(std::shared_ptr<QuickShopSaleState> session) {
        // Without a dialogClient the session keeps the client it was opened with.
        if (dialogClient) session->client = dialogClient;
        session->bonusText = bonusText;
        // Repeats the confirmation as a user would after a refusal, and stops early once the
        // session is no longer mounted.
        for (int i = 0; i < confirmations && session->mounted; ++i) {
            const std::vector<QuickSaleLine> lines = linesOf(session->quantities);
            // Adds up the accessory lines alone: a 500 ₽ bottle with a 900 ₽ chain gives 500
            // eligible out of a total of 1400.
            Money eligible;
            for (const QuickSaleLine& line : lines) {
                if (line.item.category == "Аксессуары") eligible += line.item.selling_price.times(line.quantity);
            }
            co_await submitShopSaleDialog(session, lines, sumQuickSaleLines(lines), eligible);
            // The error is noted after every submission, successful ones included, so the list has
            // one entry per confirmation.
            dialogErrors.push_back(session->error);
        }
    }
    bool sell(AccessoryCart cart) { return runTask(sellShopCart(host.get(), std::move(cart))); }
    std::string saleIntents() {
        return sqlite3Output(file(), "SELECT COUNT(*) FROM app_meta WHERE key LIKE 'shop_sale_intent:%'");
    }
    // The inner query sorts by local_sequence before the kinds are joined, so the string shows the
    // order in which the operations were queued.
    std::string operationKinds() {
        return sqlite3Output(file(),
                             "SELECT group_concat(json_extract(payload_json, '$.kind'), ',') FROM (SELECT "
                             "payload_json FROM next_outbox_events ORDER BY local_sequence)");
    }

    std::unique_ptr<testing::FakeShopSaleHost> host;
    std::optional<ClientRecord> dialogClient;
    std::string bonusText = "0";
    int confirmations = 1;
    std::vector<std::string> dialogErrors;
};

TEST_F(ShopSaleFlowTest, ACashSaleOfTwoAccessoriesIsRecordedReportedAndAcknowledged) {
    EXPECT_TRUE(sell({{11, 2}, {12, 1}}));
    // Two of five bottles leave 3; stock_revision goes from 2 to 3 and the row's revision from 3
    // to 4.
    EXPECT_EQ(partState(kBottle), "3|3|4");
    EXPECT_EQ(partState(kBell), "2|3|4");
    EXPECT_EQ(count("entity_type = 'cash_operations'"), "1");
    EXPECT_EQ(operationKinds(), "shop_sale");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.comment') FROM next_entity_cache WHERE "
                            "entity_type = 'cash_operations'"),
              "Продажа магазина: Фляга x2, Звонок x1.");
    // The intent is gone once the sale is acknowledged; a leftover one would stop the next sale at
    // the recovery step.
    EXPECT_EQ(saleIntents(), "0");
    // 2 × 500 ₽ + 1 × 300 ₽ = 1300 ₽, that is 130000 kopecks.
    EXPECT_EQ(host->status, "Продажа магазина: " + formatRublesExact(Money::fromKopecks(130000)));
    EXPECT_EQ(host->syncRuns.size(), 1u);
    // One sale asks for an open shift twice, so a shift closed in between can still be noticed.
    EXPECT_EQ(host->shiftChecks, (std::vector<std::string>{"продать товар", "продать товар"}));
    EXPECT_FALSE(host->saleFlow);
}

TEST_F(ShopSaleFlowTest, ASaleToADebtorPaysTheDebtByASecondOperationNamingTheSale) {
    // Both halves are needed: the row holds the debt in the file, and debt_balance on the dialog's
    // client makes the flow add its payment to the sale.
    seedOpenDebt(400.0);
    dialogClient = client;
    dialogClient->debt_balance = Money::fromRoubles(400);
    EXPECT_TRUE(sell({{12, 1}}));
    EXPECT_EQ(operationKinds(), "shop_sale,client_debt_payment");
    // SQLite answers 1 when the two ids are equal. If either operation were missing, the
    // comparison would give NULL and the test would fail too.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT (SELECT json_extract(payload_json, '$.depends_on_operation_id') FROM "
                            "next_entity_cache WHERE json_extract(payload_json, '$.kind') = "
                            "'client_debt_payment') = (SELECT entity_id FROM next_entity_cache WHERE "
                            "json_extract(payload_json, '$.kind') = 'shop_sale')"),
              "1");
    EXPECT_EQ(saleIntents(), "0");
}

// «Итого» of a debtor's sale holds the debt: the card step charges the sale
// and the debt together, and the debt payment books the same kopecks by card.
TEST_F(ShopSaleFlowTest, ACardSaleToADebtorChargesTheDebtWithTheSale) {
    seedOpenDebt(400.0);
    host->paymentLabel = "Карта";
    dialogClient = client;
    dialogClient->debt_balance = Money::fromRoubles(400);
    EXPECT_TRUE(sell({{12, 1}}));
    ASSERT_EQ(host->paymentParts.size(), 1u);
    // Goods and debt stay separate parts of one charge: 300 ₽ + 400 ₽ = 700 ₽ on the card.
    const std::vector<std::pair<std::string, Money>> expected = {{"goods", Money::fromKopecks(30000)},
                                                                 {"client_debt", Money::fromKopecks(40000)}};
    EXPECT_EQ(host->paymentParts[0], expected);
    EXPECT_EQ(operationKinds(), "shop_sale,client_debt_payment");
    EXPECT_EQ(
        sqlite3Output(file(),
                      "SELECT json_extract(e.value, '$.amount') || '|' || json_extract(e.value, '$.payment_method') "
                      "FROM next_entity_cache, json_each(payload_json, '$.cash_entries') AS e WHERE "
                      "json_extract(payload_json, '$.kind') = 'client_debt_payment'"),
        "400.0|card");
    // A debt below a kopeck is no debt: nothing beside the sale.
    ClientRecord crumb = client;
    // 0.004 ₽ is 0.4 of a kopeck and becomes zero in Money.
    crumb.debt_balance = Money::fromRoubles(0.004);
    EXPECT_EQ(withPurchaseDebt({{"goods", Money::fromKopecks(30000)}}, crumb),
              (std::vector<std::pair<std::string, Money>>{{"goods", Money::fromKopecks(30000)}}));
    // A client id made of blanks counts as no client, so even a balance of 400 ₽ adds no debt
    // part.
    crumb.local_client_id = " ";
    crumb.debt_balance = Money::fromRoubles(400);
    EXPECT_EQ(withPurchaseDebt({{"goods", Money::fromKopecks(30000)}}, crumb),
              (std::vector<std::pair<std::string, Money>>{{"goods", Money::fromKopecks(30000)}}));
}

TEST_F(ShopSaleFlowTest, ACardSaleWhoseRecordingFailsLeavesNothingAndIsReversed) {
    host->paymentLabel = "Карта";
    // Puts zero in the database while the host's list still says 3. The cart re-check therefore
    // passes and the card is charged, and the shortage comes to light during recording.
    seedPart(kBell, "Звонок", 0, 300);
    // Taken after the stock is set to zero, so that the comparison covers the sale alone.
    const std::string before = fileState();
    EXPECT_FALSE(sell({{12, 1}}));
    EXPECT_EQ(fileState(), before);
    ASSERT_EQ(host->register_.size(), 2u);
    EXPECT_EQ(host->register_[0].substr(0, 4), "pay ");
    // Cutting off "pay " leaves the rest of the entry, which the reversal must repeat to undo that
    // same payment.
    EXPECT_EQ(host->register_[1], "reverse " + host->register_[0].substr(4));
    EXPECT_EQ(dialogErrors, (std::vector<std::string>{"Недостаточно товара \"Звонок\": остаток 0, требуется 1."}));
    // The flag has to drop after a failure, or the dialog could not be confirmed again.
    EXPECT_FALSE(host->lastSaleDialog->submitting);
    EXPECT_EQ(host->errors,
              (std::vector<std::string>{"Продажа не выполнена: Недостаточно товара \"Звонок\": остаток 0, "
                                        "требуется 1."}));
}

// A debt payment that cannot be booked (the client's balance says 100 ₽,
// no open debt row holds it) undoes the whole sale: the terminal charged the
// sale and the debt together, so neither is booked, the card is given back
// and staff read why, at every confirmation.
TEST_F(ShopSaleFlowTest, ADebtPaymentThatCannotBeBookedUndoesTheSaleAndGivesTheCardBack) {
    dialogClient = client;
    dialogClient->debt_balance = Money::fromRoubles(100);
    host->paymentLabel = "Карта";
    // The second confirmation shows that the dialog stays usable and that each attempt is charged
    // and reversed by itself, which makes four register entries.
    confirmations = 2;
    const std::string before = fileState();
    EXPECT_FALSE(sell({{12, 1}}));
    EXPECT_EQ(fileState(), before);
    EXPECT_EQ(saleIntents(), "0");
    EXPECT_EQ(count("entity_type = 'business_operations'"), "0");
    const std::string refusal = "Сумма оплаты больше текущего долга клиента.";
    EXPECT_EQ(dialogErrors, (std::vector<std::string>{refusal, refusal}));
    ASSERT_EQ(host->register_.size(), 4u);
    for (std::size_t i = 0; i < 4; i += 2) {
        EXPECT_EQ(host->register_[i].substr(0, 4), "pay ");
        EXPECT_EQ(host->register_[i + 1], "reverse " + host->register_[i].substr(4));
    }
    // A booked card sale leaves one entry here; this one leaves none, although the terminal ran
    // twice.
    EXPECT_TRUE(host->paymentParts.empty());
}

TEST_F(ShopSaleFlowTest, AStoredIntentShowsTheRecoveryAndAcknowledgingItLetsTheNextSaleStart) {
    // Plants the trace of an earlier sale that nobody acknowledged; the part of the key after the
    // colon is that sale's id.
    db().execute(
        "INSERT INTO app_meta (key, value) VALUES ('shop_sale_intent:5e5e5e5e-0000-4000-8000-00000000000a', "
        "'{\"summary\":\"Фляга × 1 — 500.00 ₽\",\"created_at\":\"2026-05-04T08:00:00Z\"}')");
    // Looking at the history settles nothing: the intent stays, and the next attempt meets the
    // recovery again.
    host->recoveryAnswer = "history";
    EXPECT_FALSE(sell({{11, 1}}));
    EXPECT_EQ(host->histories.size(), 1u);
    EXPECT_EQ(host->saleDialogs, 0);
    EXPECT_EQ(saleIntents(), "1");

    // Acknowledging removes the intent but still ends this attempt with false, so the old cart is
    // not sold by the same click.
    host->recoveryAnswer = "acknowledge";
    EXPECT_FALSE(sell({{11, 1}}));
    EXPECT_EQ(host->saleDialogs, 0);
    EXPECT_EQ(saleIntents(), "0");
    EXPECT_EQ(host->status, "Просмотр предыдущей продажи подтверждён. Для новой продажи нажмите «Продать» ещё раз.");
    EXPECT_FALSE(host->recoveryOpen);
    ASSERT_EQ(host->recoveries.size(), 2u);
    EXPECT_EQ(host->recoveries[1].at(0).summary, "Фляга × 1 — 500.00 ₽");

    EXPECT_TRUE(sell({{11, 1}}));
    // One dialog in three attempts: the first two stopped at the gate.
    EXPECT_EQ(host->saleDialogs, 1);
}

// The three carts fail for different reasons: parts with different point names, an id (99) missing
// from the list, and 9 bottles where 5 are in stock.
TEST_F(ShopSaleFlowTest, AChangedCartShowsTheNoticeAndOpensNoDialog) {
    host->partList[1].point_name = "Вокзал";
    EXPECT_FALSE(sell({{11, 1}, {12, 1}}));
    EXPECT_FALSE(sell({{11, 1}, {99, 1}}));
    EXPECT_FALSE(sell({{11, 9}}));
    EXPECT_EQ(host->notices, std::vector<std::string>(3, kAccessoryCartChangedNotice));
    EXPECT_EQ(host->saleDialogs, 0);
}

TEST_F(ShopSaleFlowTest, TheBonusFieldReadsCommaDecimalsAndRefusesAboveTheLimit) {
    EXPECT_EQ(readBonusField("10,5"), Money::fromKopecks(1050));
    // An empty field means a bonus of zero, while unreadable text gives nullopt; callers must keep
    // the two apart.
    EXPECT_EQ(readBonusField(""), Money());
    EXPECT_EQ(readBonusField("abc"), std::nullopt);
    // Exponent notation is turned down, although a general number parser would read it as 100.
    EXPECT_EQ(readBonusField("1e2"), std::nullopt);
    dialogClient = client;
    // The dialog's client has 100 ₽ of bonus here, so the limit is 100 although the part costs 300
    // ₽; 150 is refused and 10,5 passes.
    dialogClient->bonus_balance = Money::fromRoubles(100);
    bonusText = "150";
    EXPECT_FALSE(sell({{12, 1}}));
    EXPECT_EQ(dialogErrors, (std::vector<std::string>{"Можно списать не больше " +
                                                      formatRublesExact(Money::fromKopecks(10000)) + "."}));
    bonusText = "10,5";
    dialogErrors.clear();
    EXPECT_TRUE(sell({{12, 1}}));
    EXPECT_EQ(operation("bonus_amount"), "10.5");
}

TEST_F(ShopSaleFlowTest, TheDialogChecksPointAndEmployeeFirst) {
    host->employee.reset();
    EXPECT_FALSE(sell({{12, 1}}));
    EXPECT_EQ(dialogErrors, (std::vector<std::string>{"Выберите сотрудника"}));
    // The employee is still missing, so getting the point's message shows that the point is
    // checked first.
    host->point.reset();
    host->partList[1].point_id = 5;
    dialogErrors.clear();
    EXPECT_FALSE(sell({{12, 1}}));
    EXPECT_EQ(dialogErrors, (std::vector<std::string>{"Выберите точку продажи"}));
}

TEST_F(ShopSaleFlowTest, CommitEdgeCases) {
    const ShopSaleIntent identity{testing::kSaleId};
    ShopSaleCommitOptions options;
    options.identity = identity;
    options.shopSale = true;
    try {
        // A quantity of zero throws a StateError worded like a stock shortage, even with 5 in
        // stock.
        runTask(sellShopGoods(host.get(), {{host->partList[0], 0}}, "r", employee, "Наличные", point, options));
        ADD_FAILURE() << "no refusal";
    } catch (const StateError& error) {
        EXPECT_EQ(std::string(error.what()), "Продажа невозможна: \"Фляга\" — остаток 5, требуется 0.");
    }
    PartStockRecord free = host->partList[0];
    free.selling_price = Money::fromKopecks(0);
    // A total of zero returns false instead of throwing, and the single entry in paymentParts
    // below shows that it added no payment.
    EXPECT_FALSE(runTask(sellShopGoods(host.get(), {{free, 1}}, "r", employee, "Наличные", point, options)));

    // A club-card owner with 300 of bonus, accessories for 500 in a total of
    // 1 400, asking for 400: 300 applied, 1 100 paid.
    options.client = client;
    // The balance of 300 is the cap that takes effect here; the 500 ₽ of accessories would have
    // let the full 400 through.
    options.bonus = Money::fromKopecks(40000);
    runTask(sellShopGoods(host.get(), {{host->partList[0], 1}, {host->partList[2], 1}}, "r", employee, "Наличные",
                          point, options));
    ASSERT_EQ(host->paymentParts.size(), 1u);
    EXPECT_EQ(host->paymentParts[0],
              (std::vector<std::pair<std::string, Money>>{{"goods", Money::fromKopecks(110000)}}));
    EXPECT_EQ(operation("bonus_amount"), "300.0");
}

// What the money pays after a bonus is the difference to the kopeck: 1,10 ₽
// less 0,20 ₽ of bonus is a cash row of 0,90 ₽, never the
// 0.9000000000000001 of the doubles.
TEST_F(ShopSaleFlowTest, TheMoneyLineAfterABonusIsTheExactDifference) {
    ShopSaleCommitOptions options;
    options.identity = ShopSaleIntent{testing::kSaleId};
    options.shopSale = true;
    options.client = client;
    options.bonus = Money::fromKopecks(20);
    PartStockRecord cheap = host->partList[0];
    cheap.selling_price = Money::fromKopecks(110);
    runTask(sellShopGoods(host.get(), {{cheap, 1}}, "r", employee, "Наличные", point, options));
    // The comparison runs on doubles inside SQLite, so rounding in printed text cannot hide a
    // difference in the last digit.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.cash_entries[0].amount') = 0.9 FROM "
                            "next_entity_cache WHERE entity_type = 'business_operations'"),
              "1");
}

TEST_F(ShopSaleFlowTest, WithoutAClubCardTheBonusIsIgnoredAndAFailedReloadSaysTheSaleIsSaved) {
    ShopSaleCommitOptions options;
    options.identity = ShopSaleIntent{testing::kSaleId};
    options.shopSale = true;
    options.client = client;
    // options.client is a copy, so the fixture's own client keeps its card. Without a card the
    // requested 100 ₽ is ignored and the goods are paid at the full 300 ₽.
    options.client->has_card = false;
    options.bonus = Money::fromKopecks(10000);
    // The reload fails after the sale is stored, so the flow must not report the sale itself as
    // failed; the cause goes to the log as sync_error.
    host->failReload = true;
    runTask(sellShopGoods(host.get(), {{host->partList[1], 1}}, "r", employee, "Наличные", point, options));
    EXPECT_EQ(host->paymentParts.at(0),
              (std::vector<std::pair<std::string, Money>>{{"goods", Money::fromKopecks(30000)}}));
    EXPECT_EQ(host->status, "Продажа сохранена на компьютере и будет отправлена при синхронизации.");
    EXPECT_EQ(host->logs, (std::vector<std::string>{std::string("shop_sale:queued operation_id=") + testing::kSaleId +
                                                    " already_queued=false sync_error=сервер недоступен"}));
}

// Sales here work on parts_cache, outbox_operations and income_cache. The rows are filled from the
// host's part list, so ids, stock and prices agree with the carts from the start.
class LegacyShopSaleTest : public ShopSaleFlowTest {
public:
    void SetUp() override {
        ShopSaleFlowTest::SetUp();
        host->backend = BackendKind::legacy;
        for (const PartStockRecord& part : host->partList) {
            db().execute(
                "INSERT INTO parts_cache (id, name, category, point_id, point_name, quantity, selling_price, "
                "local_ref, cached_at) VALUES (?, ?, ?, 1, 'Набережная', ?, ?, NULL, '')",
                {part.id, part.name, part.category, part.quantity, part.selling_price.roubles()});
        }
    }
    // Gives parts as id:quantity:local_state, then the queued operations, then the number of
    // income rows, split by bars. An untouched part ends in a bare colon because its local_state
    // is an empty string.
    std::string legacyState() {
        return sqlite3Output(file(),
                             "SELECT (SELECT group_concat(id || ':' || quantity || ':' || local_state, ' ') "
                             "FROM parts_cache), (SELECT group_concat(operation_type || ':' || table_name, "
                             "' ') FROM outbox_operations), (SELECT COUNT(*) FROM income_cache)");
    }
};

TEST_F(LegacyShopSaleTest, ASaleLowersStockAndQueuesTheIncomeWithoutAnIntent) {
    EXPECT_TRUE(sell({{11, 2}, {12, 1}}));
    // Each sold part gets a patch, the chain stays as it was, and the income is queued last.
    EXPECT_EQ(legacyState(),
              "11:3:pending_patch 12:2:pending_patch 13:2:|table.patch:parts table.patch:parts "
              "table.create:income|1");
    EXPECT_EQ(sqlite3Output(file(), "SELECT category || '|' || amount || '|' || comment FROM income_cache"),
              "Магазин: аксессуары|1300.0|Продажа магазина: Фляга x2, Звонок x1.");
    EXPECT_EQ(saleIntents(), "0");
    EXPECT_EQ(host->syncRuns.size(), 0u);
}

TEST_F(LegacyShopSaleTest, AFailureAfterTheSecondLineLeavesNoStockChange) {
    // Income is written after the stock lines, so this trigger fails the sale when both parts have
    // already been lowered; the rollback has to restore both.
    db().execute(
        "CREATE TRIGGER refuse_income BEFORE INSERT ON income_cache BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END");
    const std::string before = legacyState();
    EXPECT_FALSE(sell({{11, 2}, {12, 1}}));
    EXPECT_EQ(legacyState(), before);
    // Pins the starting state itself, so the equality above cannot pass on two empty answers.
    EXPECT_EQ(before, "11:5: 12:3: 13:2:||0");
}

TEST_F(LegacyShopSaleTest, AnOfflinePartWithoutAPendingCreateChangesOnlyItsCacheRow) {
    // Turns the bell into a part made offline, with a negative id and a local ref but no queued
    // create operation.
    db().execute("UPDATE parts_cache SET id = -5, local_ref = 'vantle_part_1_aa' WHERE id = 12");
    PartStockRecord offline = host->partList[1];
    offline.id = -5;
    offline.local_ref = "vantle_part_1_aa";
    ShopSaleCommitOptions options;
    options.shopSale = true;
    // False is not a refusal here: the state below shows the stock lowered and the income queued.
    EXPECT_FALSE(runTask(sellShopGoods(host.get(), {{offline, 1}}, "r", employee, "Наличные", point, options)));
    // The offline part becomes pending_create and no table.patch is queued for it.
    EXPECT_EQ(legacyState(), "-5:2:pending_create 11:5: 13:2:|table.create:income|1");
}

TEST_F(ShopSaleFlowTest, AfterSignInTheGateRunsOnceWithoutErrorDialogsThenTheRepairCheck) {
    // The stored value is not JSON, so no summary can be read from it; the recovery must still
    // appear, with the general text checked below.
    db().execute("INSERT INTO app_meta (key, value) VALUES ('shop_sale_intent:x', 'not json')");
    SignInIntentChecks checks;
    int repairChecks = 0;
    // The lambda is not a coroutine itself: it passes a pointer on to countCheck, so the counter
    // has to live until runTask returns.
    std::function<QCoro::Task<void>()> repair = [&repairChecks] { return countCheck(&repairChecks); };
    // The same checks object goes into both calls. Under "partner" the repair check does not run,
    // under "admin" it runs once, and the two calls together show one recovery.
    runTask(scheduleIntentChecksAfterSignIn(host.get(), &checks, "partner", repair));
    EXPECT_EQ(repairChecks, 0);
    runTask(scheduleIntentChecksAfterSignIn(host.get(), &checks, "admin", repair));
    EXPECT_EQ(repairChecks, 1);
    ASSERT_EQ(host->recoveries.size(), 1u);
    EXPECT_EQ(host->recoveries[0].at(0).summary, "Предыдущая продажа магазина");
    EXPECT_TRUE(host->errors.empty());
}

}  // namespace
}  // namespace nurv
