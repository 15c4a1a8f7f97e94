// The shop catalogue's rules (the product list, sections, categories,
// stock, price and search filters, the table's actions and the layouts'
// sizes) and the cart's (one point, the stock limit, vanished parts).

#include "shop/catalog/shop_catalog.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "shop/catalog/shop_cart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace nurv {
namespace shop_catalog_test {

// The price is in roubles. The reference ends in 10 + id, so ids from 0 to 89 give the two digits
// that complete a UUID: id 1 ends in 11.
PartStockRecord part(std::int64_t id, std::string name, std::string category, std::int64_t quantity, double price,
                     std::string point = "Набережная", std::string sku = "") {
    PartStockRecord p;
    p.id = id;
    p.name = std::move(name);
    p.category = std::move(category);
    p.quantity = quantity;
    p.selling_price = Money::fromRoubles(price);
    p.point_name = std::move(point);
    p.sku = std::move(sku);
    p.local_ref = "00000000-0000-4000-8000-0000000000" + std::to_string(10 + id);
    return p;
}

// Free unless told otherwise, and priced at 1500000 kopecks, which is 15 000 roubles. The number
// is optional and separate from the id.
InventoryItemRecord bike(std::int64_t id, std::string name, std::optional<std::int64_t> number,
                         std::string status = "free") {
    InventoryItemRecord b;
    b.id = id;
    b.name = std::move(name);
    b.inventory_number = number;
    b.status = std::move(status);
    b.point_name = "Набережная";
    b.price = Money::fromKopecks(1500000);
    return b;
}

// Members are initialised in the order they are declared, so parts and bikes must stay above the
// products and the index built from them. Of the three bikes one is free and named, one is rented
// and one has a blank name, which leaves 4 + 1 = 5 products.
struct Catalog {
    std::vector<PartStockRecord> parts = {
        part(1, "Фляга Elite 750 мл", "Аксессуары", 4, 500, "Набережная", "EL-750"),
        part(2, "Камера 26", "Колёса", 0, 450, "Центр", "K26"),
        part(3, "Stels Navigator 700", "Новые велосипеды", 0, 32000),
        part(4, "Тросик тормоза", "Тормоза", 3, 0),
    };
    std::vector<InventoryItemRecord> bikes = {bike(7, "Горный Forward", 42), bike(8, "Прокатный", 8, "rented"),
                                              bike(9, " ", 9)};
    std::vector<ShopProduct> products = buildShopCatalog(parts, bikes);
    GoodsSearchIndex index = buildShopSearchIndex(parts);

    // Filters as the screen does: the stored category is first replaced by the one that is in
    // effect for the section.
    std::vector<std::string> titles(const ShopScreenState& state) const {
        std::vector<std::string> out;
        for (const ShopProduct* p : filterShopCatalog(products, state, effectiveShopCategory(products, state), index))
            out.push_back(shopProductTitle(*p));
        return out;
    }
};

TEST(ShopCatalog, ProductsComeByKindThenCategoryAndOnlyFreeNamedBikesAreSold) {
    const Catalog catalog;
    std::vector<std::string> titles;
    for (const ShopProduct& p : catalog.products) titles.push_back(shopProductTitle(p));
    // New bikes come first, then used ones, parts and accessories; among the parts "Колёса"
    // precedes "Тормоза". Neither zero stock nor a zero price keeps a part off the list.
    EXPECT_EQ(titles, (std::vector<std::string>{"Stels Navigator 700", "Горный Forward", "Камера 26", "Тросик тормоза",
                                                "Фляга Elite 750 мл"}));
    EXPECT_EQ(countShopSection(catalog.products, ShopSection::all), 5u);
    EXPECT_EQ(countShopSection(catalog.products, ShopSection::oldBikes), 1u);
    EXPECT_EQ(countShopSection(catalog.products, ShopSection::accessories), 1u);
    EXPECT_EQ(shopPointOptions(catalog.products), (std::vector<std::string>{"Набережная", "Центр"}));
}

TEST(ShopCatalog, AStoredCategoryTheSectionDoesNotOfferCountsAsAll) {
    const Catalog catalog;
    ShopScreenState state;
    applyShopPreferences(state, std::string(), std::string("accessories"), std::string("Колёса"));
    EXPECT_EQ(state.section, ShopSection::accessories);
    // "Колёса" belongs to the parts, so under accessories it must not filter everything away.
    EXPECT_EQ(effectiveShopCategory(catalog.products, state), "");
    EXPECT_EQ(catalog.titles(state), (std::vector<std::string>{"Фляга Elite 750 мл"}));
    // Choosing a section clears the category, so the next check sets it again, this time where it
    // is offered.
    selectShopSection(state, ShopSection::parts);
    EXPECT_EQ(state.category, "");
    state.category = "Колёса";
    EXPECT_EQ(catalog.titles(state), (std::vector<std::string>{"Камера 26"}));
    // "bikes" is not a known section. The section was parts before the call, so the result shows a
    // fall back to all and not a kept value.
    applyShopPreferences(state, std::nullopt, std::string("bikes"), std::nullopt);
    EXPECT_EQ(state.section, ShopSection::all);
}

TEST(ShopCatalog, StockAndPriceFilters) {
    const Catalog catalog;
    // A price of 0 counts as no price: "Тросик тормоза" is in stock with 3 pieces, yet drops out
    // once a price is required. A free used bike counts as in stock.
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases = {
        {kShopStockInStock, "", {"Горный Forward", "Тросик тормоза", "Фляга Elite 750 мл"}},
        {kShopStockOutOfStock, "", {"Stels Navigator 700", "Камера 26"}},
        {"", kShopPriceWithout, {"Тросик тормоза"}},
        {kShopStockInStock, kShopPriceWith, {"Горный Forward", "Фляга Elite 750 мл"}},
    };
    for (const auto& [stock, price, expected] : cases) {
        ShopScreenState state;
        state.stock = stock;
        state.price = price;
        EXPECT_EQ(catalog.titles(state), expected) << stock << " " << price;
    }
    ShopScreenState state;
    state.point = "Центр";
    EXPECT_EQ(catalog.titles(state), (std::vector<std::string>{"Камера 26"}));
}

TEST(ShopCatalog, DigitSearchFindsUsedBikesByNumberAndArticleQueriesNever) {
    const Catalog catalog;
    // The bike has id 7 and number 42, and is found with or without the leading zero. With "арт"
    // in front the query looks at articles only, so the same digits find nothing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"42", {"Горный Forward"}},
        {"042", {"Горный Forward"}},
        {"43", {}},
        {"арт 42", {}},
        {"арт EL-750", {"Фляга Elite 750 мл"}},
        {"горный", {"Горный Forward"}},
        {"фляга", {"Фляга Elite 750 мл"}},
    };
    for (const auto& [query, expected] : cases) {
        ShopScreenState state;
        state.search = query;
        const std::vector<std::string> titles = catalog.titles(state);
        EXPECT_EQ(titles, expected) << query;
    }
}

TEST(ShopCatalog, TableActionsAndTexts) {
    const Catalog catalog;
    // The indexes rely on the order checked in the first test: 0 is the new bike, 1 the used one,
    // 3 the part without a price, 4 the bottle.
    const ShopProduct& newBike = catalog.products[0];
    const ShopProduct& usedBike = catalog.products[1];
    const ShopProduct& noPrice = catalog.products[3];
    const ShopProduct& bottle = catalog.products[4];
    const ShopTableAction setPrice = shopTableAction(noPrice, false, true);
    EXPECT_EQ(setPrice.kind, ShopTableAction::Kind::setPrice);
    EXPECT_EQ(setPrice.label, "Указать цену");
    // With the last argument false the price can't be set from the table, so the usual cart button
    // is shown but disabled.
    const ShopTableAction noEditor = shopTableAction(noPrice, false, false);
    EXPECT_EQ(noEditor.label, "В корзину");
    EXPECT_FALSE(noEditor.enabled);
    const ShopTableAction zeroStock = shopTableAction(newBike, false, true);
    EXPECT_EQ(zeroStock.label, "Оформить");
    EXPECT_FALSE(zeroStock.enabled);
    EXPECT_TRUE(shopTableAction(usedBike, false, true).enabled);
    EXPECT_TRUE(shopTableAction(bottle, false, true).enabled);
    // Only the second argument differs from the line above, and it alone disables a product that
    // could be sold.
    EXPECT_FALSE(shopTableAction(bottle, true, true).enabled);
    EXPECT_EQ(shopTableArticleText(bottle), "EL-750");
    EXPECT_EQ(shopTableArticleText(newBike), "—");
    // A used bike has no article and shows its number padded to three digits, 42 as "042".
    EXPECT_EQ(shopTableArticleText(usedBike), "042");
    EXPECT_EQ(shopTablePriceText(noPrice), "Цена не указана");
    EXPECT_EQ(shopTablePriceText(bottle), formatRublesExact(Money::fromKopecks(50000)));
}

TEST(ShopCatalog, LayoutSizes) {
    // 860 is the least width: a narrower page keeps it, a wider one is filled.
    EXPECT_EQ(shopCatalogTableWidth(600), 860);
    EXPECT_EQ(shopCatalogTableWidth(1200), 1200);
    // Cards are at most 280 wide: one more pixel needs a second column, and 1080 takes four of
    // 270, as three would be 360 each. Zero, negative, infinite and NaN widths give one column;
    // converting the last two to int would be undefined in C++.
    const std::vector<std::pair<double, int>> columns = {
        {0, 1},   {-5, 1},  {std::numeric_limits<double>::infinity(), 1}, {std::nan(""), 1}, {280, 1},
        {281, 2}, {1080, 4}};
    for (const auto& [width, expected] : columns) EXPECT_EQ(shopCardGridColumns(width), expected) << width;
    EXPECT_EQ(shopCatalogStatusText(5, 5), "товаров 5");
    EXPECT_EQ(shopCatalogStatusText(1, 5), "найдено 1 из 5");
}

TEST(ShopCatalog, ResetAndViewSwitch) {
    ShopScreenState state;
    state.search = "фляга";
    state.section = ShopSection::parts;
    state.category = "Колёса";
    state.point = "Центр";
    state.stock = kShopStockInStock;
    state.price = kShopPriceWith;
    resetShopFilters(state);
    EXPECT_EQ(state.search, "");
    EXPECT_EQ(state.section, ShopSection::all);
    EXPECT_TRUE(state.category.empty() && state.point.empty() && state.stock.empty() && state.price.empty());
    // The catalogue is the view already open, so the switch reports no change.
    EXPECT_FALSE(switchShopView(state, ShopView::catalog));
    EXPECT_TRUE(switchShopView(state, ShopView::history));
}

// Follows one cart through a series of calls, so the order matters: the second "Фляга" uses up the
// stock of 2 and the third is refused.
TEST(ShopCart, OnePointAndTheStockLimit) {
    std::vector<PartStockRecord> parts = {part(1, "Фляга", "Аксессуары", 2, 500, " Набережная "),
                                          part(2, "Насос", "Аксессуары", 5, 1200, "Набережная"),
                                          part(3, "Камера", "Колёса", 5, 450, "Центр")};
    ShopScreenState state;
    EXPECT_EQ(addShopProductToCart(state, parts, parts[0], false), ShopCartAddResult::added);
    // Blanks around the point's name are the same point.
    EXPECT_EQ(addShopProductToCart(state, parts, parts[1], false), ShopCartAddResult::added);
    EXPECT_EQ(addShopProductToCart(state, parts, parts[2], false), ShopCartAddResult::otherPoint);
    EXPECT_EQ(shopCartAddNotice(ShopCartAddResult::otherPoint),
              "В корзине товары другой точки. Сначала оформите или очистите корзину.");
    EXPECT_EQ(addShopProductToCart(state, parts, parts[0], false), ShopCartAddResult::added);
    EXPECT_EQ(addShopProductToCart(state, parts, parts[0], false), ShopCartAddResult::noMoreStock);
    EXPECT_EQ(shopCartAddNotice(ShopCartAddResult::noMoreStock), "Больше нет в наличии.");
    EXPECT_EQ(addShopProductToCart(state, parts, parts[1], true), ShopCartAddResult::ignored);
    state.checkoutInProgress = true;
    EXPECT_EQ(addShopProductToCart(state, parts, parts[1], false), ShopCartAddResult::ignored);
    // The cart maps part ids to quantities; the refused and ignored calls left no trace in it.
    EXPECT_EQ(state.cart, (AccessoryCart{{1, 2}, {2, 1}}));
    // The point's name as stored.
    EXPECT_EQ(shopCartBarText(state.cart, parts),
              std::string("Корзина ·  Набережная  · ") + formatRublesExact(Money::fromKopecks(220000)));
    // Removing the last piece drops the line, while removing one of two only lowers the quantity.
    removeOneFromShopCart(state, 2);
    EXPECT_EQ(state.cart, (AccessoryCart{{1, 2}}));
    removeOneFromShopCart(state, 1);
    EXPECT_EQ(state.cart, (AccessoryCart{{1, 1}}));
}

TEST(ShopCart, AVanishedPartCountsInTheQuantitiesButNotInTheTotal) {
    const std::vector<PartStockRecord> parts = {part(1, "Фляга", "Аксессуары", 2, 500)};
    const AccessoryCart cart = {{1, 2}, {99, 3}};
    // 2 + 3 = 5 pieces, but part 99 is not in the list and has no price to add, so the total is 2
    // × 500 = 1000 roubles.
    EXPECT_EQ(shopCartQuantitySum(cart), 5);
    EXPECT_EQ(shopCartTotal(cart, parts), Money::fromKopecks(100000));
    EXPECT_EQ(shopCartParts(cart, parts).size(), 1u);
    // The line shows the price of one piece, not of the two.
    EXPECT_EQ(shopCartLineText(2, parts[0]), "2 шт. · " + formatRublesExact(Money::fromKopecks(50000)));
}

}  // namespace shop_catalog_test
}  // namespace nurv
