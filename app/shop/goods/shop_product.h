#pragma once
// A product of the shop catalog (a new bike, a used bike, a spare part or an
// accessory) and the texts and tests the catalog and the product card derive
// from it.

#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "core/text/money.h"

#include <optional>
#include <string>

namespace nurv {

enum class ShopProductKind { newBike, oldBike, part, accessory };

struct ShopProduct {
    ShopProductKind kind = ShopProductKind::part;
    std::optional<PartStockRecord> part;          // new bikes, parts and accessories
    std::optional<InventoryItemRecord> usedBike;  // used bikes
};

// "newBike", "oldBike", "part", "accessory".
std::string shopProductKindName(ShopProductKind kind);

// The part's trimmed name, else the used bike's, else "Без названия".
std::string shopProductTitle(const ShopProduct& product);
// The part's trimmed point name, else the used bike's, else "точка не указана".
std::string shopProductPointName(const ShopProduct& product);
// "Новые велосипеды", "БУ велосипеды", the part's display category, or
// "Без категории" without a part.
std::string shopProductCategory(const ShopProduct& product);
// The part's selling price, else the used bike's price.
Money shopProductPrice(const ShopProduct& product);
bool shopProductHasPrice(const ShopProduct& product);
// 1 for a used bike, else the part's quantity (0 without a part).
std::int64_t shopProductStock(const ShopProduct& product);
// A used bike always; anything else with stock and a price.
bool canSellShopProduct(const ShopProduct& product);
// The part's trimmed description, else empty.
std::string shopProductDescription(const ShopProduct& product);
// Inventory number, article, size and point joined by " · ".
std::string shopProductDetailsLine(const ShopProduct& product);
// Title, category, kind word, point, details and description.
std::string shopProductSearchText(const ShopProduct& product);
// The kind's name, ":" and the part's id, else the used bike's id, else the
// title's hash code.
std::string shopProductKey(const ShopProduct& product);

}  // namespace nurv
