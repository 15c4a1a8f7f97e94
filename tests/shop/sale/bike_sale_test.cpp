// Sales of bikes with accessories: the kind chosen without arguments, a used
// bike sold with accessories and a bonus on the next backend, the dialog's
// price and bonus checks, a new bike without stock refused before the shift
// check, a bonus for a client without a club card refused by the recording,
// and a new bike on the legacy backend.

#include "core/base/errors.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "shop/sale/bike_sale_flow.h"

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
using testing::kSeedBikeA;
using testing::runTask;
using testing::sqlite3Output;

// Used both for the seeded database row and for the part in the host's list, so the flow and the
// store speak of the same bike.
const char* const kNewBikePart = "5a5a5a5a-0000-4000-8000-0000000000b1";

// Runs a bike sale through the whole flow: start() enters it, the host opens the dialog, the
// dialog's script calls confirm(), and that submits. Tests set the client, bonus, price and
// accessories before start() and read the dialog's outcome from dialogError and priceRefusalTold
// afterwards. Some tests call sellNewShopBike directly to get past the dialog's own checks.
class BikeSaleTest : public testing::ShopSaleTest {
public:
    // The base set-up goes first, because the host is built over its store and database and copies
    // its point and employee.
    void SetUp() override {
        ShopSaleTest::SetUp();
        seedPart(kNewBikePart, "Stern Motion", 1, 30000);
        host = std::make_unique<testing::FakeShopSaleHost>(*store, *database, clock);
        host->loginRecord = &admin;
        host->point = point;
        host->employee = employee;
        newBike = testing::shopPart(21, kNewBikePart, "Stern Motion", 1, 30000, "Новые велосипеды");
        // Tests rely on this order: index 0 is the bottle used as an accessory and index 2 the new
        // bike whose stock is emptied.
        host->partList = {testing::shopPart(11, kBottle, "Фляга", 5, 500, "Аксессуары"),
                          testing::shopPart(12, kBell, "Звонок", 3, 500, "Аксессуары"), newBike};
        usedBike.id = 3;
        usedBike.name = "Forward Sporting";
        usedBike.local_ref = kSeedBikeA;
        usedBike.point_id = 1;
        usedBike.price = Money::fromKopecks(1200000);
        // The lambda only starts confirm(), a member coroutine that takes the session by value, so
        // nothing captured by the lambda is needed once confirm() suspends.
        host->bikeDialogScript = [this](std::shared_ptr<BikeSaleDialogState> session) { return confirm(session); };
    }
    // Plays the user pressing the sale button. An unset client or price leaves what the flow put
    // in the session, while the bonus text is always overwritten, by "0" unless a test changes it.
    QCoro::Task<void> confirm(std::shared_ptr<BikeSaleDialogState> session) {
        if (dialogClient) session->client = dialogClient;
        session->bonusText = bonusText;
        if (priceText) session->priceText = *priceText;
        std::vector<QuickSaleLine> lines;
        Money eligible;
        // Collects the cart's parts in list order and sums their price, the ceiling for a bonus.
        // One bottle and one bell at 500 roubles give an eligible sum of 1000 roubles.
        for (const PartStockRecord& part : host->partList) {
            if (!accessories.contains(part.id)) continue;
            lines.push_back({part, accessories.at(part.id)});
            eligible += part.selling_price.times(accessories.at(part.id));
        }
        // The price the dialog's view reads from the field (none read: 0).
        const std::optional<double> typed = readTypedMoney(session->priceText);
        // A new bike is sold at its part's selling price and the typed text is ignored; a used
        // bike takes its price from the text.
        const double price =
            session->kind == "new" ? session->newBike->selling_price.roubles() : (typed ? *typed : 0.0);
        co_await submitBikeSaleDialog(session, lines, eligible, Money::fromRoubles(price));
        // Copied after the submit, so a test reads the outcome of the latest dialog. A flow that
        // never opens one leaves the earlier values in place.
        dialogError = session->error;
        priceRefusalTold = session->priceRefusalTold;
    }
    void start(BikeSaleFlowArgs args) { runTask(startBikeSaleFlow(host.get(), std::move(args))); }

    std::unique_ptr<testing::FakeShopSaleHost> host;
    PartStockRecord newBike;
    InventoryItemRecord usedBike;
    std::optional<ClientRecord> dialogClient;
    std::string bonusText = "0";
    std::optional<std::string> priceText;
    // Maps a part id to its quantity: {11, 1} is one bottle.
    AccessoryCart accessories;
    std::string dialogError;
    bool priceRefusalTold = false;
};

TEST_F(BikeSaleTest, WithoutArgumentsTheKindIsNewWhileANewBikeIsInStock) {
    // Without a script the dialog returns at once, so lastBikeDialog shows the session just as the
    // flow prepared it.
    host->bikeDialogScript = nullptr;
    start({});
    EXPECT_EQ(host->lastBikeDialog->kind, "new");
    // With the only new bike at zero the choice falls to "old". The host is shared by the starts
    // of one test, so this stock also holds for the third one.
    host->partList[2].quantity = 0;
    start({});
    EXPECT_EQ(host->lastBikeDialog->kind, "old");
    start({"old", std::nullopt, usedBike});
    // 1200000 kopecks are shown as 12000 roubles without decimals, and the payment label is the
    // one the host reports as last used.
    EXPECT_EQ(host->lastBikeDialog->priceText, "12000");
    EXPECT_EQ(host->lastBikeDialog->paymentLabel, "Наличные");
}

// A debtor's bike sale charges the debt beside the bike, as «Итого» shows.
TEST_F(BikeSaleTest, ADebtorsBikeSaleChargesTheDebtWithTheBike) {
    // The debt is set up twice: as an open row that the payment can be booked against, and as the
    // balance on the client record handed to the dialog. The next test leaves out the row and the
    // booking fails.
    seedOpenDebt(150.5);
    dialogClient = client;
    dialogClient->debt_balance = Money::fromRoubles(150.5);
    start({"old", std::nullopt, usedBike});
    EXPECT_EQ(dialogError, "");
    ASSERT_EQ(host->paymentParts.size(), 1u);
    // The goods part is present with a zero amount although no accessory was chosen, and 150.5
    // roubles become 15050 kopecks.
    EXPECT_EQ(host->paymentParts[0],
              (std::vector<std::pair<std::string, Money>>{{"bike_sale", Money::fromKopecks(1200000)},
                                                          {"goods", Money()},
                                                          {"client_debt", Money::fromKopecks(15050)}}));
    // Ordering by local_sequence shows the sale queued before the debt payment.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.kind') FROM next_outbox_events ORDER BY "
                            "local_sequence"),
              "shop_sale\nclient_debt_payment");
}

// A debt payment that cannot be booked takes the bike sale with it: the bike
// stays unsold, nothing is queued and the card charge is given back.
TEST_F(BikeSaleTest, ADebtPaymentThatCannotBeBookedUndoesTheBikeSale) {
    dialogClient = client;
    dialogClient->debt_balance = Money::fromRoubles(150.5);  // no open debt row holds it
    host->paymentLabel = "Карта";
    // Taken before the flow starts, so the comparison below covers whatever the sale wrote before
    // the debt payment failed.
    const std::string before = fileState();
    start({"old", std::nullopt, usedBike});
    EXPECT_EQ(dialogError, "Сумма оплаты больше текущего долга клиента.");
    EXPECT_EQ(fileState(), before);
    // The size is asserted first because the next line indexes both entries. Cutting the four
    // characters of "pay " leaves the sale id, so the reversal must name the very sale that was
    // charged.
    ASSERT_EQ(host->register_.size(), 2u);
    EXPECT_EQ(host->register_[1], "reverse " + host->register_[0].substr(4));
}

TEST_F(BikeSaleTest, AUsedBikeWithAccessoriesAndABonusIsOneSaleOperation) {
    dialogClient = client;
    // The accessories cost 500 + 500 = 1000 roubles and the bonus takes 200, leaving 800 to pay as
    // goods. The operation's total of 13000 is counted before the bonus: 12000 for the bike plus
    // 1000.
    accessories = {{11, 1}, {12, 1}};
    bonusText = "200";
    start({"old", std::nullopt, usedBike});
    EXPECT_EQ(dialogError, "");
    ASSERT_EQ(host->paymentParts.size(), 1u);
    EXPECT_EQ(host->paymentParts[0],
              (std::vector<std::pair<std::string, Money>>{{"bike_sale", Money::fromKopecks(1200000)},
                                                          {"goods", Money::fromKopecks(80000)}}));
    EXPECT_EQ(operation("bonus_amount") + "|" + operation("total_amount") + "|" + operation("inventory_sale.bike_id"),
              std::string("200.0|13000.0|") + kSeedBikeA);
    // The bonus lowers the accessories' cash entry to 800 and leaves the bike's entry at its full
    // 12000.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT group_concat(json_extract(value, '$.category') || ':' || "
                            "json_extract(value, '$.amount'), ' ') FROM next_entity_cache, "
                            "json_each(json_extract(payload_json, '$.cash_entries')) WHERE entity_type = "
                            "'business_operations'"),
              "Магазин: старый велосипед:12000.0 Магазин: аксессуары:800.0");
    // The status line names the accessories at 1000 roubles, before the bonus.
    EXPECT_EQ(host->status,
              "Продан старый велосипед: Forward Sporting, аксессуары " + formatRublesExact(Money::fromKopecks(100000)));
    EXPECT_EQ(intents(), "");
}

TEST_F(BikeSaleTest, TheDialogNeedsAPriceAndLimitsTheBonusToTheAccessories) {
    usedBike.price = Money::fromKopecks(0);
    start({"old", std::nullopt, usedBike});
    // The price's refusal is told under its field, not in the dialog's line.
    EXPECT_EQ(dialogError, "");
    EXPECT_TRUE(priceRefusalTold);
    priceText = "9000";
    dialogClient = client;
    // The cart is empty, so the eligible sum is 0 and even a bonus of 50 exceeds it. The price of
    // 9000 is valid, which lets the bonus check be reached.
    bonusText = "50";
    start({"old", std::nullopt, usedBike});
    EXPECT_EQ(dialogError,
              "Бонусами можно оплатить только аксессуары, максимум " + formatRublesExact(Money::fromKopecks(0)) + ".");
    // Counts after both starts, so neither refusal recorded an operation.
    EXPECT_EQ(count("entity_type = 'business_operations'"), "0");
}

TEST_F(BikeSaleTest, ANewBikeWithoutStockIsRefusedBeforeTheShiftCheck) {
    PartStockRecord empty = newBike;
    empty.quantity = 0;
    BikeSale sale;
    sale.point = point;
    sale.identity = newShopSaleIntent();
    try {
        // The dialog is bypassed, so the refusal has to come from the sale function itself.
        // Reaching the line after the call means nothing was thrown, and the test is failed
        // explicitly.
        runTask(sellNewShopBike(host.get(), sale, empty));
        ADD_FAILURE() << "no refusal";
    } catch (const StateError& error) {
        EXPECT_EQ(std::string(error.what()), "Продажа невозможна: у товара \"Stern Motion\" нет остатка.");
    }
    // The host notes each shift question before answering it, so an empty list proves that the
    // stock was checked first.
    EXPECT_TRUE(host->shiftChecks.empty());
}

TEST_F(BikeSaleTest, ABonusForAClientWithoutAClubCardIsRefusedByTheRecording) {
    BikeSale sale;
    sale.point = point;
    sale.employee = employee;
    sale.identity = newShopSaleIntent();
    sale.client = client;
    // Changes the sale's own copy; the fixture's client keeps its card.
    sale.client->has_card = false;
    // 100 roubles stay within the bottle's 500, so the amount is no ground for refusal and the
    // missing club card is what decides.
    sale.bonus = Money::fromKopecks(10000);
    sale.paymentLabel = "Наличные";
    sale.accessories = {{host->partList[0], 1}};
    try {
        runTask(sellNewShopBike(host.get(), sale, newBike));
        ADD_FAILURE() << "no refusal";
    } catch (const StateError& error) {
        EXPECT_EQ(std::string(error.what()), "Оплата бонусами доступна только владельцу клубной карты.");
    }
    EXPECT_EQ(partState(kNewBikePart), "1|2|3");
}

TEST_F(BikeSaleTest, ANewBikeOnTheLegacyBackendLeavesStockZeroAndItsIncomeRow) {
    // Set before start(), since the flow asks the host for its backend. The row below has id 21,
    // the id of newBike, and one in stock.
    host->backend = BackendKind::legacy;
    db().execute(
        "INSERT INTO parts_cache (id, name, category, point_id, point_name, quantity, selling_price, cached_at) "
        "VALUES (21, 'Stern Motion', 'Новые велосипеды', 1, 'Набережная', 1, 30000, '')");
    start({"new", newBike, std::nullopt});
    EXPECT_EQ(dialogError, "");
    // The stock drops from 1 to 0 and the row waits as a patch, because it already has a delivered
    // id.
    EXPECT_EQ(sqlite3Output(file(), "SELECT quantity || '|' || local_state FROM parts_cache WHERE id = 21"),
              "0|pending_patch");
    EXPECT_EQ(sqlite3Output(file(), "SELECT category || '|' || amount || '|' || comment FROM income_cache"),
              "Магазин: новый велосипед|30000.0|Продажа нового велосипеда: Stern Motion. Бонус сотрудника 5%.");
    EXPECT_EQ(host->status, "Продан новый велосипед: Stern Motion");
    EXPECT_EQ(host->reloads, 1);
    EXPECT_EQ(intents(), "");
}

TEST_F(BikeSaleTest, AUsedBikeOnTheLegacyBackendIsSoldWithItsAccessoriesInOneGo) {
    host->backend = BackendKind::legacy;
    // The rows use ids 3 and 11 to match usedBike and the cart, so the sale finds both.
    db().execute(
        "INSERT INTO inventory_cache (id, name, status, point_id, point_name, price, cached_at) VALUES (3, "
        "'Forward Sporting', 'free', 1, 'Набережная', 12000, '')");
    db().execute(
        "INSERT INTO parts_cache (id, name, category, point_id, point_name, quantity, selling_price, cached_at) "
        "VALUES (11, 'Фляга', 'Аксессуары', 1, 'Набережная', 5, 500, '')");
    accessories = {{11, 1}};
    start({"old", std::nullopt, usedBike});
    EXPECT_EQ(dialogError, "");
    EXPECT_EQ(sqlite3Output(file(), "SELECT status FROM inventory_cache WHERE id = 3"), "sold");
    EXPECT_EQ(sqlite3Output(file(), "SELECT quantity FROM parts_cache WHERE id = 11"), "4");
    // The inner descending sort puts the bike's income before the accessories', which gives the
    // joined text a fixed order. Without a bonus the bottle's income is its full 500.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT group_concat(category || ':' || amount || ':' || comment, ' | ') FROM "
                            "(SELECT * FROM income_cache ORDER BY category DESC)"),
              "Магазин: старый велосипед:12000.0:Продажа старого велосипеда: Forward Sporting. Бонус сотрудника "
              "10%. | Магазин: аксессуары:500.0:Аксессуары к велосипеду \"Forward Sporting\": Фляга x1.");
    // One sale queues four operations: the bike's patch and income, then the bottle's patch and
    // income.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT group_concat(operation_type || ':' || table_name, ' ') FROM "
                            "outbox_operations"),
              "table.patch:inventory table.create:income table.patch:parts table.create:income");
    EXPECT_EQ(host->status,
              "Продан старый велосипед: Forward Sporting, аксессуары " + formatRublesExact(Money::fromKopecks(50000)));
}

}  // namespace
}  // namespace nurv
