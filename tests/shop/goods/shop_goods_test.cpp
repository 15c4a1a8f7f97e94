/*
 * Checks the rules that decide what a shop product is called, how it is grouped and whether it can
 * be sold, along with the ids and cache rows a sale leaves behind. The product rules are fed from
 * one small stock record builder whose defaults describe a sellable part, and each case changes
 * just the field in question. The row checks turn records into JSON and compare the column names
 * in order, so a renamed, added or moved column fails them. The tests share no state and can run
 * in any order.
 */
#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "shop/goods/sale_line_rules.h"
#include "shop/goods/shop_product.h"
#include "shop/goods/shop_sale_ids.h"
#include "shop/sale/shop_sale_operation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace nurv {
namespace {

// The id is fixed at 7, which is where the key "accessory:7" comes from. With the default empty
// category, the rules have to work the category out from the name.
PartStockRecord item(const std::string& name, const std::string& category = "", std::int64_t quantity = 1,
                     double price = 100) {
    PartStockRecord p;
    p.id = 7;
    p.name = name;
    p.category = category;
    p.quantity = quantity;
    p.selling_price = Money::fromRoubles(price);
    return p;
}

TEST(SaleLineRules, AccessoryLinesSummariesAndPositiveIncomes) {
    // With no category the name decides, and "Фляга" is known as an accessory. A category that is
    // filled in decides instead: the same chain is no accessory under "Цепи" but is one below,
    // whatever the letter case and with Ё for е.
    EXPECT_TRUE(isAccessorySaleLine({item("Фляга"), 2}));
    EXPECT_FALSE(isAccessorySaleLine({item("Цепь", "Цепи"), 2}));
    EXPECT_TRUE(isAccessorySaleLine({item("Цепь", "аксЁссуары"), 1}));
    EXPECT_EQ(saleLineSummary({item("Фляга"), 2}), "Фляга x2");
    SaleIncomeLine income;
    // One kopeck is the smallest amount that counts. NaN has to come out as not positive, even
    // after its conversion to Money.
    const std::vector<std::pair<double, bool>> amounts = {
        {10, true}, {0.01, true}, {0, false}, {-5, false}, {std::nan(""), false}};
    for (const auto& [amount, expected] : amounts) {
        income.amount = Money::fromRoubles(amount);
        EXPECT_EQ(isPositiveIncomeLine(income), expected) << amount;
    }
    // Never set in this test, so this is the default of a new line.
    EXPECT_EQ(income.sourceTable, "business_operations");
}

TEST(ShopProductModel, TitlesCategoriesAndWhatCanBeSold) {
    InventoryItemRecord bike;
    bike.id = 41;
    bike.name = " Stels Navigator ";
    bike.point_name = " Парк ";
    bike.price = Money::fromKopecks(0);
    bike.size = " M ";
    bike.inventory_number = 17;
    const ShopProduct used{ShopProductKind::oldBike, std::nullopt, bike};
    EXPECT_TRUE(canSellShopProduct(used));  // whatever its price
    EXPECT_EQ(shopProductStock(used), 1);
    EXPECT_EQ(shopProductTitle(used), "Stels Navigator");
    EXPECT_EQ(shopProductCategory(used), "БУ велосипеды");
    EXPECT_EQ(shopProductKey(used), "oldBike:41");
    // Only the start and the tail are compared, which leaves the exact form of the number open.
    EXPECT_EQ(shopProductDetailsLine(used).rfind("№ ", 0), 0U);
    EXPECT_NE(shopProductDetailsLine(used).find(" · размер M · Парк"), std::string::npos);

    const ShopProduct none{ShopProductKind::part, item("  "), std::nullopt};
    EXPECT_EQ(shopProductTitle(none), "Без названия");
    EXPECT_EQ(shopProductPointName(none), "точка не указана");
    EXPECT_FALSE(canSellShopProduct({ShopProductKind::part, item("Цепь", "", 0, 100), std::nullopt}));
    EXPECT_FALSE(canSellShopProduct({ShopProductKind::part, item("Цепь", "", 3, 0), std::nullopt}));
    EXPECT_TRUE(canSellShopProduct({ShopProductKind::part, item("Цепь", "", 1, 100), std::nullopt}));
    // No category is stored, so it is taken from the name: a tyre belongs to the wheels.
    EXPECT_EQ(shopProductCategory({ShopProductKind::part, item("Покрышка 26"), std::nullopt}), "Колёса");
    // For a new bike the kind wins over the stored category "Горные".
    EXPECT_EQ(shopProductCategory({ShopProductKind::newBike, item("Stels", "Горные"), std::nullopt}),
              "Новые велосипеды");
    // Neither record is filled, and the category must still be answered without reading one.
    EXPECT_EQ(shopProductCategory({ShopProductKind::accessory, std::nullopt, std::nullopt}), "Без категории");

    PartStockRecord pump = item("Насос", "Аксессуары");
    pump.sku = " NS-1 ";
    pump.point_name = "Центр";
    pump.description = " Ручной ";
    const ShopProduct accessory{ShopProductKind::accessory, pump, std::nullopt};
    EXPECT_EQ(shopProductDetailsLine(accessory), "NS-1 · Центр");
    // The parts are joined trimmed: title, category, kind, point, details line and description.
    // The point shows up twice because the details line contains it as well.
    EXPECT_EQ(shopProductSearchText(accessory), "Насос Аксессуары Аксессуар Центр NS-1 · Центр Ручной");
    EXPECT_EQ(shopProductKey(accessory), "accessory:7");
}

TEST(ShopSaleIds, IntentsAndLocalPartReferences) {
    // Version 4 in lower case: the third group starts with 4 and the fourth with 8, 9, a or b.
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const ShopSaleIntent first = newShopSaleIntent();
    const ShopSaleIntent second = newShopSaleIntent();
    EXPECT_NE(first.operationId, second.operationId);
    EXPECT_TRUE(std::regex_match(first.operationId, uuid)) << first.operationId;
    EXPECT_TRUE(std::regex_match(randomUuidV4Text(), uuid));
}

// The legacy sale path writes these rows through insertLegacyCacheRow, which
// adds cached_at.
TEST(ShopSaleCacheRows, TheColumnsOfTheLegacyRows) {
    CashIncomeRecord income;
    income.id = -5;
    income.category = "Магазин: аксессуары";
    income.amount = Money::fromKopecks(165000);
    income.local_income_id = "vantle_income_1_abcdef01";
    income.local_state = "pending_create";
    const Json incomeRow = legacyIncomeCacheRow(income).columns;
    std::vector<std::string> keys;
    for (const auto& [key, value] : incomeRow.items()) keys.push_back(key);
    // The order is compared too, so the JSON object has to keep its keys as they were inserted.
    // The list also shows that cached_at is not part of the row at this stage.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "date", "category", "amount", "payment_type", "point_name", "employee_id",
                                        "comment", "actor_name", "local_income_id", "local_state"}));
    // An employee that is not set stays in the row as null; the column is not left out.
    EXPECT_TRUE(incomeRow.at("employee_id").is_null());

    PartStockRecord p = item("Фляга");
    p.local_ref = "vantle_part_1_00000000";
    p.local_state = "pending_create";
    const Json partRow = legacyPartCacheRow(p).columns;
    keys.clear();
    for (const auto& [key, value] : partRow.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "name", "sku", "category", "point_id", "point_name", "quantity",
                                        "purchase_price", "selling_price", "created_at", "local_ref", "local_state"}));
    // The quantity must remain a whole number in JSON and not turn into a floating one.
    EXPECT_TRUE(partRow.at("quantity").is_number_integer());
}

}  // namespace
}  // namespace nurv
