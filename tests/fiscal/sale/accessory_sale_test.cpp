#include "fiscal/sale/accessory_sale.h"

#include "core/base/errors.h"
#include "rentals/operations/store/require_server_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

PartStockRecord stockItem(std::int64_t id, const std::string& name, std::int64_t quantity, double price,
                          const std::string& point = "Центр") {
    PartStockRecord item;
    item.id = id;
    item.name = name;
    item.quantity = quantity;
    item.selling_price = Money::fromRoubles(price);
    item.point_name = point;
    return item;
}

TEST(AccessorySale, TheSameStockItemByLocalRefIdOrNameSkuAndPoint) {
    PartStockRecord a = stockItem(1, "Фляга", 3, 500);
    PartStockRecord b = stockItem(2, "Фляга", 3, 500);
    a.local_ref = " ref-1 ";
    b.local_ref = "ref-1";
    EXPECT_TRUE(isSamePartStockItem(a, b));
    b.local_ref = "ref-2";
    b.name = "Насос";
    EXPECT_FALSE(isSamePartStockItem(a, b));
    PartStockRecord c = stockItem(0, "Фляга", 1, 500);
    PartStockRecord d = stockItem(0, "Фляга", 9, 700);
    c.sku = d.sku = "FL-1";
    EXPECT_TRUE(isSamePartStockItem(c, d));
    d.point_name = "Парк";
    EXPECT_FALSE(isSamePartStockItem(c, d));
    EXPECT_TRUE(isSamePartStockItem(stockItem(5, "A", 1, 1), stockItem(5, "B", 1, 1)));
}

TEST(AccessorySale, OfferedItemsAndTheirOrder) {
    std::vector<PartStockRecord> items = {
        stockItem(1, "Фляга", 3, 500),       stockItem(2, "Звонок", 0, 200),        stockItem(3, "Замок", 2, 0),
        stockItem(4, "Велосипед", 1, 30000), stockItem(5, "Насос", 4, 900, "Парк"), stockItem(6, "Багажник", 2, 1500),
    };
    items[3].category = "Новые велосипеды";
    AccessoryOfferScope scope;
    const auto ids = [](const std::vector<PartStockRecord>& list) {
        std::vector<std::int64_t> out;
        for (const PartStockRecord& item : list) out.push_back(item.id);
        return out;
    };
    EXPECT_EQ(ids(accessoryOfferFilters(items, scope)), (std::vector<std::int64_t>{1, 5, 6}));
    scope.selectedPoint = RentalPoint{7, " центр ", std::string("p-7")};
    EXPECT_EQ(ids(accessoryOfferFilters(items, scope)), (std::vector<std::int64_t>{1, 6}));
    scope.searchHits = std::set<std::int64_t>{6, 5};
    EXPECT_EQ(ids(accessoryOfferFilters(items, scope)), (std::vector<std::int64_t>{6}));

    EXPECT_EQ(partSearchFields(items[3]),
              (std::vector<std::string>{"Новые велосипеды", "Новые велосипеды", "", "Центр"}));
}

TEST(AccessorySale, AGivenItemStartsTheCartWithOne) {
    const std::vector<PartStockRecord> offered = {stockItem(1, "Фляга", 3, 500), stockItem(6, "Багажник", 2, 1500)};
    EXPECT_EQ(initialAccessoryCart(offered, stockItem(6, "Багажник", 2, 1500), {}), (AccessoryCart{{6, 1}}));
    EXPECT_EQ(initialAccessoryCart(offered, stockItem(6, "Багажник", 2, 1500), {{1, 2}}), (AccessoryCart{{1, 2}}));
    EXPECT_EQ(initialAccessoryCart(offered, stockItem(9, "Руль", 2, 1500), {}), AccessoryCart{});
    EXPECT_EQ(initialAccessoryCart(offered, std::nullopt, {}), AccessoryCart{});
}

TEST(AccessorySale, ACartIsSellableOnlyAtOnePointWithStockAndPrices) {
    std::vector<PartStockRecord> items = {stockItem(1, "Фляга", 3, 500), stockItem(2, "Насос", 1, 900),
                                          stockItem(3, "Замок", 5, 700, "Парк"), stockItem(4, "Руль", 5, 0),
                                          stockItem(5, "Велосипед", 1, 30000)};
    items[4].category = "Новые велосипеды";
    struct Case {
        const char* name;
        AccessoryCart cart;
        bool sellable;
    };
    const std::vector<Case> cases = {
        {"one point, enough stock", {{1, 3}, {2, 1}}, true},
        {"two points", {{1, 1}, {3, 1}}, false},
        {"less stock than asked", {{2, 2}}, false},
        {"an item that is gone", {{1, 1}, {42, 1}}, false},
        {"no price", {{4, 1}}, false},
        {"a new bike", {{5, 1}}, false},
        {"no quantity", {{1, 0}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isCartItemSellable(c.cart, items), c.sellable) << c.name;
}

TEST(OperationRecordHelpers, AServerIdIsTrimmedAndABlankOneRefused) {
    EXPECT_EQ(requireServerId(std::string("  p-1 "), "точки"), "p-1");
    for (const std::optional<std::string>& blank : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        try {
            requireServerId(blank, "точки");
            ADD_FAILURE() << "a blank id was accepted";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Не найден серверный идентификатор точки.");
        }
    }
}

}  // namespace
}  // namespace nurv
