// The rules the shop's sale dialogs run at every build, over the states the
// flows open them with: the quick sale's goods, lines, amounts, tiles and
// handlers with its "Продать" refusals; the bike sale's bikes, extras,
// limits and handlers with its commits into the seeded file; and the new
// bike dialog's point and checks.

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "shop/sale/bike_sale_rules.h"
#include "shop/sale/quick_sale_rules.h"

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
using testing::kSeedBikeA;
using testing::runTask;
using testing::sqlite3Output;

const char* const kRulesPump = "5a5a5a5a-0000-4000-8000-000000000004";
const char* const kRulesNewBike = "5a5a5a5a-0000-4000-8000-0000000000b1";

// Sets up goods at two points, a new bike in stock and three used bikes of which one can be sold,
// and opens the dialogs through the real flows. The tests then change the returned state directly
// and call the rules, with no window involved.
class SaleDialogRulesTest : public testing::ShopSaleTest {
public:
    void SetUp() override {
        ShopSaleTest::SetUp();
        // The new bike gets a stored row as well as its record below, because one test sells it
        // through to the file.
        seedPart(kRulesNewBike, "Stern Motion", 1, 30000);
        host = std::make_unique<testing::FakeShopSaleHost>(*store, *database, clock);
        host->loginRecord = &admin;
        host->point = point;
        host->employee = employee;
        park = RentalPoint{2, "Парк", std::string("a0a0a0a0-0000-4000-8000-000000000002")};
        // Puts a second point in the desk's scope. The pump is the sole item there, so a change of
        // point is easy to see in the lists of goods.
        host->otherPoints = {park};
        PartStockRecord pump = testing::shopPart(14, kRulesPump, "Насос", 4, 700);
        pump.point_id = 2;
        pump.point_name = "Парк";
        newBike = testing::shopPart(21, kRulesNewBike, "Stern Motion", 1, 30000, "Новые велосипеды");
        host->partList = {testing::shopPart(11, kBottle, "Фляга", 5, 500),
                          testing::shopPart(12, kBell, "Звонок", 3, 300),
                          testing::shopPart(13, kChain, "Цепь", 2, 900, "Запчасти"), pump, newBike};
        usedBike.id = 3;
        usedBike.name = "Forward Sporting";
        // Ties the record to the seeded bike row, whose status a later test reads after the sale.
        usedBike.local_ref = kSeedBikeA;
        usedBike.point_id = 1;
        usedBike.point_name = "Набережная";
        usedBike.status = "free";
        usedBike.price = Money::fromKopecks(1200000);
        // The two copies below differ from the bike for sale in one condition each, being rented
        // or having a blank name, so each shows that its own condition is enough to keep a bike
        // out. They drop local_ref so as not to point at the same stored bike.
        InventoryItemRecord rented = usedBike;
        rented.id = 4;
        rented.local_ref = std::nullopt;
        rented.name = "Stels Navigator";
        rented.status = "rented";
        InventoryItemRecord unnamed = usedBike;
        unnamed.id = 5;
        unnamed.local_ref = std::nullopt;
        unnamed.name = "  ";
        host->bikeList = {usedBike, rented, unnamed};
        debtor = client;
        debtor.debt_balance = Money::fromRoubles(250);
    }
    // The quick sale's state as the flow opens it (for one part, or a cart).
    std::shared_ptr<QuickShopSaleState> openQuickSale(ShopSaleFlowArgs args) {
        // The flow comes back as soon as the fake host has been handed the dialog state, which it
        // keeps in lastSaleDialog for the test to take up.
        runTask(startShopSaleFlow(host.get(), std::move(args)));
        std::shared_ptr<QuickShopSaleState> state = host->lastSaleDialog;
        // No window sets this flag, so the test does; afterwards a false value means that the sale
        // closed the dialog through the handler below.
        state->mounted = true;
        state->close = [raw = state.get()] { raw->mounted = false; };
        return state;
    }
    std::shared_ptr<BikeSaleDialogState> openBikeSale(BikeSaleFlowArgs args) {
        runTask(startBikeSaleFlow(host.get(), std::move(args)));
        std::shared_ptr<BikeSaleDialogState> state = host->lastBikeDialog;
        state->mounted = true;
        // A raw pointer again, since the state owns this closure and must not own itself through
        // it.
        state->close = [raw = state.get()] { raw->mounted = false; };
        return state;
    }
    static std::vector<std::string> names(const std::vector<PartStockRecord>& parts) {
        std::vector<std::string> out;
        for (const PartStockRecord& part : parts) out.push_back(part.name);
        return out;
    }
    static std::vector<std::string> names(const std::vector<const PartStockRecord*>& parts) {
        std::vector<std::string> out;
        for (const PartStockRecord* part : parts) out.push_back(part->name);
        return out;
    }
    // Writes the lines as name×quantity with a blank after each one, so the expected texts in the
    // tables end in a blank too.
    static std::string lines(const std::vector<QuickSaleLine>& sale) {
        std::string out;
        for (const QuickSaleLine& line : sale) out += line.item.name + "×" + std::to_string(line.quantity) + " ";
        return out;
    }

    std::unique_ptr<testing::FakeShopSaleHost> host;
    RentalPoint park;
    PartStockRecord newBike;
    InventoryItemRecord usedBike;
    ClientRecord debtor;
};

TEST_F(SaleDialogRulesTest, TheQuickSaleOffersStockedPricedGoodsOfThePointByName) {
    std::shared_ptr<QuickShopSaleState> state = openQuickSale({});
    QuickSaleView view = buildQuickSaleView(*state);
    // Sorted by name. The new bike is at this point, stocked and priced, but it is not among the
    // goods of a quick sale.
    EXPECT_EQ(names(*view.available), (std::vector<std::string>{"Звонок", "Фляга", "Цепь"}));
    EXPECT_EQ(view.points.size(), 2u);
    // A part of the list follows from the chosen point alone, so the view has to be built again
    // after the change.
    chooseQuickSalePoint(*state, 2);
    EXPECT_EQ(names(*buildQuickSaleView(*state).available), std::vector<std::string>{"Насос"});
    // A point no longer in scope falls back to the first one.
    chooseQuickSalePoint(*state, 99);
    EXPECT_EQ(state->point->id, 1);
}

TEST_F(SaleDialogRulesTest, QuickSaleEdgeCases) {
    // The change is applied to a freshly opened dialog, and lines and toPay, in roubles, are what
    // the next build must give.
    struct Case {
        const char* name;
        std::function<void(QuickShopSaleState&)> change;
        const char* lines;
        double toPay;
    };
    // The bell: id 12, 300 ₽, 3 in stock, and an accessory, so bonuses may pay for it.
    const PartStockRecord bell = host->partList[1];
    // The view works out lines and total from the state at build time. With 7 bells asked for and
    // 3 in stock it shows 3 × 300 = 900, and a build also puts the part the dialog was opened for
    // back in.
    const std::vector<Case> cases = {
        // Opened for one part: taken to 0 it comes back at the next build.
        {"preselected part comes back", [](QuickShopSaleState& s) { s.quantities.erase(12); }, "Звонок×1 ", 300},
        // Where the part is not stocked it leaves the sale.
        {"another point drops it", [](QuickShopSaleState& s) { chooseQuickSalePoint(s, 2); }, "", 0},
        // Stock fell below the cart quantity: the stock counts.
        {"stock fell", [](QuickShopSaleState& s) { s.quantities[12] = 7; }, "Звонок×3 ", 900},
        // Hidden by the search, still sold.
        {"hidden by search stays in the total",
         [](QuickShopSaleState& s) {
             // The search for the chain hides the bell from the grid, but the total still takes
             // both: 300 + 900 = 1200.
             s.quantities[13] = 1;
             s.searchText = "Цепь";
         },
         "Звонок×1 Цепь×1 ", 1200},
        // No club card: no write-off, but the debt is added.
        {"no club card",
         [this](QuickShopSaleState& s) {
             // The typed bonus of 100 is ignored without a card, while the debt is still charged:
             // 300 + 250 = 550.
             ClientRecord plain = debtor;
             plain.has_card = false;
             chooseQuickSaleClient(s, plain);
             s.bonusText = "100";
         },
         "Звонок×1 ", 550},
        {"club card pays accessories",
         [this](QuickShopSaleState& s) {
             // Here the bonus counts, because the bell is an accessory: 300 - 100 + 250 = 450.
             chooseQuickSaleClient(s, debtor);
             s.bonusText = "100";
         },
         "Звонок×1 ", 450},
        // A debt of 0.004 is not announced but is paid.
        {"debt of 0.004",
         [this](QuickShopSaleState& s) {
             // Money holds whole kopecks, so this debt comes to zero and the expected 300.004 is
             // read as 300 ₽ in the same way.
             ClientRecord small = client;
             small.debt_balance = Money::fromRoubles(0.004);
             chooseQuickSaleClient(s, small);
         },
         "Звонок×1 ", 300.004},
        {"negative bonus counts as none",
         [this](QuickShopSaleState& s) {
             // The client is chosen before the bonus is typed, since choosing one resets the field
             // to "0". The view takes a negative bonus as none; the sale itself refuses it, as the
             // refusals test shows.
             chooseQuickSaleClient(s, client);
             s.bonusText = "-50";
         },
         "Звонок×1 ", 300},
    };
    for (const Case& c : cases) {
        // A new dialog for every case, so that no change carries over into the next one.
        ShopSaleFlowArgs args;
        args.part = bell;
        std::shared_ptr<QuickShopSaleState> state = openQuickSale(args);
        c.change(*state);
        const QuickSaleView view = buildQuickSaleView(*state);
        EXPECT_EQ(lines(view.lines), c.lines) << c.name;
        EXPECT_EQ(view.toPay, Money::fromRoubles(c.toPay)) << c.name;
    }
}

TEST_F(SaleDialogRulesTest, WithoutGoodsAtThePointTheTotalIsTheDebt) {
    std::shared_ptr<QuickShopSaleState> state = openQuickSale({});
    // The goods are emptied in the host and in the open dialog, so neither can supply a line.
    host->partList.clear();
    state->parts.clear();
    chooseQuickSaleClient(*state, debtor);
    const QuickSaleView view = buildQuickSaleView(*state);
    EXPECT_TRUE(view.available->empty());
    // With nothing to sell the 250 ₽ debt alone is the amount to pay.
    EXPECT_EQ(view.toPay, Money::fromKopecks(25000));
}

TEST_F(SaleDialogRulesTest, TilesStepTheQuantityUpToTheStockAndRemoveAtZero) {
    std::shared_ptr<QuickShopSaleState> state = openQuickSale({});
    int redraws = 0;
    // Counts the redraws the tile's handlers ask for; the sum is checked after three steps up and
    // three down.
    state->redraw = [&redraws] { ++redraws; };
    const QuickSaleView view = buildQuickSaleView(*state);
    const std::vector<const PartStockRecord*>& shown = view.shown;
    ASSERT_EQ(names(shown)[0], "Звонок");
    QuickSaleProductTile tile = buildQuickSaleProductTile(state, shown, 0);
    EXPECT_EQ(tile.key, "quick-shop-sale-product:12");
    EXPECT_EQ(tile.quantity, 0);
    EXPECT_TRUE(tile.canAdd);
    // The same tile is pressed three times and the quantity reaches 3, so the handler reads the
    // current quantity from the state and not the 0 the tile was built with.
    for (int i = 0; i < 3; ++i) tile.increase();
    // A tile is a picture of the moment it was built: its quantity and canAdd change only when it
    // is built again.
    tile = buildQuickSaleProductTile(state, buildQuickSaleView(*state).shown, 0);
    EXPECT_EQ(tile.quantity, 3);
    // All 3 bells in stock are taken, so no more may be added.
    EXPECT_FALSE(tile.canAdd);
    tile.decrease();
    EXPECT_EQ(state->quantities.at(12), 2);
    tile.decrease();
    tile.decrease();
    // Down from 2 to 1 and then to 0, where the entry is erased. The cart holds no zero
    // quantities, which is why the test asks for the key and not for a value.
    EXPECT_FALSE(state->quantities.contains(12));
    EXPECT_EQ(redraws, 6);
    // The chosen goods come first in the grid.
    state->quantities[13] = 1;
    // The chosen chain moves to the front, and the rest stay sorted by name.
    EXPECT_EQ(names(buildQuickSaleView(*state).shown), (std::vector<std::string>{"Цепь", "Звонок", "Фляга"}));
    // A new point empties the sale; a new client resets the bonus.
    chooseQuickSalePoint(*state, 1);
    EXPECT_TRUE(state->quantities.empty());
    state->bonusText = "40";
    chooseQuickSaleClient(*state, client);
    EXPECT_EQ(state->bonusText, "0");
    // An id that matches no employee leaves none chosen, and the sale is then refused until one
    // is.
    chooseQuickSaleEmployee(*state, 999);
    EXPECT_FALSE(state->employee.has_value());
    // An empty payment label falls back to cash.
    chooseQuickSalePayment(*state, "");
    EXPECT_EQ(state->paymentLabel, "Наличные");
}

TEST_F(SaleDialogRulesTest, QuickSaleRefusalsKeepTheDialogAndItsChoices) {
    struct Case {
        const char* name;
        std::function<void(QuickShopSaleState&)> change;
        std::string error;
    };
    // The refusals come in a fixed order, and a case has to satisfy the checks before its own. The
    // one without a point has no goods either but is told about the point, so the point is checked
    // first.
    const std::vector<Case> cases = {
        {"no goods", [](QuickShopSaleState&) {}, "Выберите товар для продажи"},
        {"no point", [](QuickShopSaleState& s) { s.point.reset(); }, "Выберите точку продажи"},
        {"no employee",
         [](QuickShopSaleState& s) {
             // Goods are put in so that the sale gets past that check and reaches the missing
             // employee.
             s.quantities[12] = 1;
             s.employee.reset();
         },
         "Выберите сотрудника"},
        // Only parts in the sale: nothing may be paid by bonuses.
        {"parts only",
         [this](QuickShopSaleState& s) {
             // The chain is a spare part and not an accessory, so the most that bonuses may pay is
             // 0 ₽.
             s.quantities[13] = 1;
             chooseQuickSaleClient(s, client);
             s.bonusText = "50";
         },
         "Можно списать не больше " + formatRublesExact(Money::fromKopecks(0)) + "."},
        {"without a client",
         [](QuickShopSaleState& s) {
             // Without a client the limit is zero, and even one kopeck is over it.
             s.quantities[12] = 1;
             s.bonusText = "0,01";
         },
         "Можно списать не больше " + formatRublesExact(Money::fromKopecks(0)) + "."},
        {"negative bonus",
         [this](QuickShopSaleState& s) {
             // Unlike the view, the sale does not read a negative bonus as none. It names the
             // limit, here the 300 ₽ price of the bell.
             s.quantities[12] = 1;
             chooseQuickSaleClient(s, client);
             s.bonusText = "-5";
         },
         "Можно списать не больше " + formatRublesExact(Money::fromKopecks(30000)) + "."},
        {"bonus over the balance shown capped",
         [this](QuickShopSaleState& s) {
             // Two bottles make 1000 ₽ of accessories, but the client's limit is 300 ₽, so 301 is
             // refused for the client's sake and not for the goods'.
             s.quantities[11] = 2;
             chooseQuickSaleClient(s, client);
             s.bonusText = "301";
         },
         "Можно списать не больше " + formatRublesExact(Money::fromKopecks(30000)) + "."},
        {"not a number",
         [](QuickShopSaleState& s) {
             // Common number parsers accept this word as a value, and a NaN would slip through
             // later comparisons, so it must be refused as text. The infinity case below guards
             // the same thing, with a leading blank and a sign.
             s.quantities[12] = 1;
             s.bonusText = "nan";
         },
         "Введите сумму цифрами, например 1\u00a0500,50."},
        {"past the bound of one amount",
         [](QuickShopSaleState& s) {
             // The bound of one amount is checked before the bonus limit: no client is chosen
             // here, yet the answer is not the one about the limit.
             s.quantities[12] = 1;
             s.bonusText = "99999999999";
         },
         "Сумма не может быть больше 999 999 999,99 ₽."},
        {"infinity",
         [](QuickShopSaleState& s) {
             s.quantities[12] = 1;
             s.bonusText = " -Infinity";
         },
         "Введите сумму цифрами, например 1\u00a0500,50."},
    };
    for (const Case& c : cases) {
        std::shared_ptr<QuickShopSaleState> state = openQuickSale({});
        c.change(*state);
        // A copy taken before the sale, since the test has to show that a refusal leaves the cart
        // as it was.
        const AccessoryCart kept = state->quantities;
        runTask(sellFromQuickSaleDialog(state));
        EXPECT_EQ(state->error, c.error) << c.name;
        EXPECT_TRUE(state->mounted) << c.name;
        EXPECT_EQ(state->quantities, kept) << c.name;
    }
    // The cases share one file, so a single check after the loop shows that none of them stored a
    // sale.
    EXPECT_EQ(count("entity_type = 'business_operations'"), "0");
}

TEST_F(SaleDialogRulesTest, AQuickSaleWithABonusIsOneSaleAndClosesTheDialog) {
    std::shared_ptr<QuickShopSaleState> state = openQuickSale({});
    // Two bottles at 500 and a chain at 900 make 1900. The bonus of 100 fits within the 1000 ₽ of
    // accessories.
    state->quantities = {{11, 2}, {13, 1}};
    chooseQuickSaleClient(*state, client);
    state->bonusText = "100";
    runTask(sellFromQuickSaleDialog(state));
    EXPECT_EQ(state->error, "");
    EXPECT_FALSE(state->mounted);
    // The stored total is the price of the goods before the bonus; the part paid by bonus stands
    // beside it and is not taken off.
    EXPECT_EQ(operation("bonus_amount") + "|" + operation("total_amount"), "100.0|1900.0");
    EXPECT_EQ(intents(), "");
}

TEST_F(SaleDialogRulesTest, TheBikeSaleOffersFreeNamedBikesAndStockedGoodsOfThePoint) {
    std::shared_ptr<BikeSaleDialogState> state = openBikeSale({});
    // Building the view also fills in the state: the bikes checked below are chosen during this
    // call, so the state must be read after it.
    BikeSaleView view = buildBikeSaleView(*state);
    EXPECT_EQ(state->kind, "new");
    EXPECT_EQ(names(view.newBikes), std::vector<std::string>{"Stern Motion"});
    // One used bike is left of three, the rented one and the one with a blank name being dropped.
    ASSERT_EQ(view.usedBikes.size(), 1u);
    EXPECT_EQ(view.usedBikes[0].name, "Forward Sporting");
    // The extras hold spare parts as well as accessories, but not the new bike, which is sold as
    // the main item.
    EXPECT_EQ(names(view.extras), (std::vector<std::string>{"Звонок", "Фляга", "Цепь"}));
    // The first bikes are chosen by themselves.
    EXPECT_EQ(state->newBike->id, 21);
    EXPECT_EQ(state->usedBike->id, 3);
    EXPECT_EQ(view.price, Money::fromKopecks(3000000));
    // The employee's bonus on a new bike is 5%: 1500 ₽ of 30 000 ₽. On a used bike it is 10%, as
    // the next test shows with 1500 ₽ of 15 000 ₽.
    EXPECT_EQ(view.employeeBonus, Money::fromKopecks(150000));
}

TEST_F(SaleDialogRulesTest, BikeSaleEdgeCases) {
    std::shared_ptr<BikeSaleDialogState> state = openBikeSale({});
    // The client comes first because choosing one puts the bonus field back to "0"; a bonus typed
    // earlier would be lost.
    chooseBikeSaleClient(*state, debtor);
    state->bonusText = "150";
    // The typed price is the used bike's. It is entered while the dialog is still in the new mode
    // and has to survive the switch below.
    state->priceText = "15000";
    stepBikeSaleExtra(*state, host->partList[1], 1);
    stepBikeSaleExtra(*state, host->partList[2], 1);
    // The mode switch keeps every choice.
    chooseBikeSaleMode(*state, "old");
    BikeSaleView view = buildBikeSaleView(*state);
    EXPECT_EQ(state->newBike->id, 21);
    EXPECT_EQ(state->client->id, debtor.id);
    EXPECT_EQ(state->bonusText, "150");
    EXPECT_EQ(view.price, Money::fromKopecks(1500000));
    EXPECT_EQ(view.extrasTotal, Money::fromKopecks(120000));
    // Of the 1200 ₽ of extras the bell's 300 ₽ may be paid by bonuses; the chain at 900 ₽ is a
    // spare part, and the bike does not count either.
    EXPECT_EQ(view.bonusEligible, Money::fromKopecks(30000));
    EXPECT_EQ(view.bonusLimit, Money::fromKopecks(30000));
    EXPECT_EQ(view.bonusWriteOff, Money::fromKopecks(15000));
    EXPECT_EQ(view.employeeBonus, Money::fromKopecks(150000));
    // Bike, extras, less the bonus, plus the client's debt: 16 300 ₽ in all. The employee's bonus
    // does not enter into what the client pays.
    EXPECT_EQ(view.total, Money::fromKopecks((15000 + 1200 - 150 + 250) * 100));
    // More than the limit: the total shows the capped write-off, the sale is refused.
    state->bonusText = "400";
    view = buildBikeSaleView(*state);
    EXPECT_EQ(view.bonusWriteOff, Money::fromKopecks(30000));
    // The view caps a bonus of 400 at 300 so that the total stays sensible, but the sale must not
    // quietly take less than was typed, so it stops with a refusal.
    runTask(submitBikeSale(state));
    EXPECT_EQ(state->error, "Бонусами можно оплатить только аксессуары, максимум " +
                                formatRublesExact(Money::fromKopecks(30000)) + ".");
    state->bonusText = "inf";
    runTask(submitBikeSale(state));
    EXPECT_EQ(state->error, "Введите сумму цифрами, например 1\u00a0500,50.");
    state->bonusText = "99999999999";
    runTask(submitBikeSale(state));
    EXPECT_EQ(state->error, "Сумма не может быть больше 999 999 999,99 ₽.");
    // Steps stop at the stock; below 1 the extra goes.
    for (int i = 0; i < 5; ++i) stepBikeSaleExtra(*state, host->partList[1], 1);
    EXPECT_EQ(state->quantities.at(12), 3);
    // Unticking removes the extra whatever its quantity, and ticking it again starts from 1, not
    // from the 3 it had.
    setBikeSaleExtraTicked(*state, host->partList[1], false);
    EXPECT_FALSE(state->quantities.contains(12));
    setBikeSaleExtraTicked(*state, host->partList[1], true);
    EXPECT_EQ(state->quantities.at(12), 1);
    stepBikeSaleExtra(*state, host->partList[1], -1);
    EXPECT_FALSE(state->quantities.contains(12));
    // Another point drops both bikes and every extra; its own are chosen.
    chooseBikeSalePoint(*state, 2);
    // The build after the change of point is what picks the bikes of the new point. Point 2 has
    // none, so both choices must end up empty and not keep a bike from point 1.
    view = buildBikeSaleView(*state);
    EXPECT_TRUE(state->quantities.empty());
    EXPECT_FALSE(state->newBike.has_value());
    EXPECT_FALSE(state->usedBike.has_value());
    EXPECT_EQ(names(view.extras), std::vector<std::string>{"Насос"});
    // Both modes are tried because the refusal depends on the kind of bike being sold, not just on
    // there being no bike.
    chooseBikeSaleMode(*state, "new");
    runTask(submitBikeSale(state));
    EXPECT_EQ(state->error, "Нет нового велосипеда на остатке");
    chooseBikeSaleMode(*state, "old");
    runTask(submitBikeSale(state));
    EXPECT_EQ(state->error, "Нет свободного старого велосипеда");
    // A small debt is paid with the bike. The debt is read to the kopeck:
    // 0,004 is none, a kopeck is paid.
    ClientRecord small = client;
    small.debt_balance = Money::fromRoubles(0.004);
    chooseBikeSaleClient(*state, small);
    EXPECT_EQ(state->bonusText, "0");
    // The typed price of 15 000 ₽ still counts in the view with no bike chosen and no extras left,
    // so the total here is that price plus the debt.
    EXPECT_EQ(buildBikeSaleView(*state).total, Money::fromKopecks(1500000));
    small.debt_balance = Money::fromKopecks(1);
    chooseBikeSaleClient(*state, small);
    EXPECT_EQ(buildBikeSaleView(*state).total, Money::fromKopecks(1500001));
}

TEST_F(SaleDialogRulesTest, AUsedBikeAt15000WithOneAccessoryIsSoldWithTheTenPercentIncome) {
    // Opened for a given bike, as from its own card: the kind, no new bike, and the used one.
    std::shared_ptr<BikeSaleDialogState> state = openBikeSale({"old", std::nullopt, usedBike});
    // The typed price takes the place of the 12 000 ₽ in the bike's record, and the income below
    // has to follow it.
    state->priceText = "15000";
    stepBikeSaleExtra(*state, host->partList[0], 1);
    runTask(submitBikeSale(state));
    EXPECT_EQ(state->error, "");
    EXPECT_FALSE(state->mounted);
    // json_each gives one row per cash entry, and the descending text sort puts the bike before
    // the accessories whatever order they were stored in. The income is the full 15 000 ₽; the
    // employee's 10% appears just in the comment.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(value, '$.category') || ':' || json_extract(value, '$.amount') || ':' "
                            "|| json_extract(value, '$.comment') FROM next_entity_cache, "
                            "json_each(json_extract(payload_json, '$.cash_entries')) WHERE entity_type = "
                            "'business_operations' ORDER BY 1 DESC"),
              "Магазин: старый велосипед:15000.0:Продажа старого велосипеда: Forward Sporting. Бонус сотрудника 10%.\n"
              "Магазин: аксессуары:500.0:Аксессуары к велосипеду \"Forward Sporting\".");
    // The sale must also mark the stored bike itself, which is found through the record's
    // local_ref.
    EXPECT_EQ(sqlite3Output(file(), std::string("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache "
                                                "WHERE entity_type = 'bikes' AND entity_id = '") +
                                        kSeedBikeA + "'"),
              "sold");
}

TEST_F(SaleDialogRulesTest, ANewBikeIsOneStockLineNotBonusEligibleAndBonusPaidExtrasHaveNoIncome) {
    std::shared_ptr<BikeSaleDialogState> state = openBikeSale({"new", newBike, std::nullopt});
    chooseBikeSaleClient(*state, client);
    stepBikeSaleExtra(*state, host->partList[1], 1);
    // The bonus equals the price of the one bell, so nothing of the extras is left to be paid in
    // money.
    state->bonusText = "300";
    runTask(submitBikeSale(state));
    EXPECT_EQ(state->error, "");
    // Compared as text, so the order matters: the bike's line first, marked as not payable by
    // bonuses, then the bell. A new bike is taken from stock as a part is, with a quantity of 1.
    EXPECT_EQ(operation("stock_lines"), std::string("[{\"part_id\":\"") + kRulesNewBike +
                                            "\",\"quantity\":1,\"bonus_eligible\":false},"
                                            "{\"part_id\":\"" +
                                            kBell + "\",\"quantity\":1,\"bonus_eligible\":true}]");
    // The extras paid wholly by bonuses: the bike's income and the bonus row only.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT group_concat(json_extract(value, '$.category') || ':' || "
                            "json_extract(value, '$.amount'), ' ') FROM next_entity_cache, "
                            "json_each(json_extract(payload_json, '$.cash_entries')) WHERE entity_type = "
                            "'business_operations'"),
              "Магазин: новый велосипед:30000.0");
    // The part paid by bonus is kept as a cash operation of its own with the payment method bonus,
    // apart from the entries of the sale, so it is not counted as income.
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.category') || ':' || json_extract(payload_json, "
                            "'$.amount') FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                            "json_extract(payload_json, '$.payment_method') = 'bonus'"),
              "Магазин: аксессуары:300.0");
    EXPECT_EQ(operation("bonus_amount"), "300.0");
}

TEST_F(SaleDialogRulesTest, TheNewBikeDialogsPointFallsBackToTheFirstInScope) {
    // A plain local is enough here, because choosing a point takes the state by reference and
    // nothing outlives the test.
    NewShopBikeDialogState state;
    state.scope = host->pointScope();
    int redraws = 0;
    state.redraw = [&redraws] { ++redraws; };
    chooseNewShopBikePoint(state, 2);
    EXPECT_EQ(state.point->name, "Парк");
    // An id outside the scope gives the first point in it and does not keep the one chosen before.
    chooseNewShopBikePoint(state, 42);
    EXPECT_EQ(state.point->name, "Набережная");
    state.scope.points.clear();
    chooseNewShopBikePoint(state, 2);
    // With no points in scope the choice is still a value, a blank point with id 0, so code that
    // reads the point does not meet an empty optional.
    EXPECT_EQ(state.point->id, 0);
    EXPECT_EQ(state.point->name, "");
    // One redraw for each of the three choices, the two that fell back included.
    EXPECT_EQ(redraws, 3);
}

}  // namespace
}  // namespace nurv
