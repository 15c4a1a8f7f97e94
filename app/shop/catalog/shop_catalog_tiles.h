#pragma once
// What the shop catalogue's tiles, chips and the quick-sale tiles show and
// allow, derived from the product alone: badges, titles, subtitles, the
// action button and the category counts.

#include "cache/records/part_stock_record.h"
#include "shop/goods/shop_product.h"

#include <array>
#include <string>
#include <vector>

namespace nurv {

enum class ShopView { catalog, history };
enum class ShopCatalogFilter { all, newBikes, oldBikes, parts, accessories };

inline constexpr std::array<ShopCatalogFilter, 5> kShopCatalogFilters = {
    ShopCatalogFilter::all, ShopCatalogFilter::newBikes, ShopCatalogFilter::oldBikes, ShopCatalogFilter::parts,
    ShopCatalogFilter::accessories};

// "Все", "Новые велосипеды", "БУ велосипеды", "Запчасти", "Аксессуары".
std::string shopCatalogFilterName(ShopCatalogFilter filter);
bool shopProductMatchesFilter(const ShopProduct& product, ShopCatalogFilter filter);
// The products of each filter, in the order of kShopCatalogFilters.
std::array<std::size_t, 5> shopCategoryCounts(const std::vector<ShopProduct>& products);
// The chip's label: the filter's name, " · " and the count.
std::string shopCategoryChipLabel(ShopCatalogFilter filter, std::size_t count);

struct ShopBadgeText {
    std::string text;
    bool warning = false;
};

// The stock and " шт." ("1 шт." for a used bike); warning at 0 or below,
// never for a used bike.
ShopBadgeText shopStockBadge(const ShopProduct& product);
// The catalogue tile's top right badge: "№ " and the formatted inventory
// number for a bike that has one, else the stock badge.
ShopBadgeText shopTileCornerBadge(const ShopProduct& product);
// A product whose bike has an inventory number shows "№ 007"; others the stock.
bool shopTileShowsInventoryNumber(const ShopProduct& product);
// "В корзине: " and the quantity; empty below 1.
std::string shopTileCartBadgeText(std::int64_t cartQuantity);

// Not a used bike and stock below 1.
bool shopProductOutOfStock(const ShopProduct& product);
// The title; for a bike with an inventory number, without that number (and a
// "№" and zeros before it) at its end, unless nothing would be left.
std::string shopTileTitle(const ShopProduct& product);
// Kind word (display category, "Без категории" as "Запчасть"/"Аксессуар",
// or "Новый велосипед"/"БУ велосипед"), "размер " and the bike's size, the
// part's sku, joined by " · ".
std::string shopTileSubtitle(const ShopProduct& product);
// The formatted price when priced, else "Без цены".
std::string shopTilePriceText(const ShopProduct& product);

struct ShopTileAction {
    enum class Kind { setPrice, sell };
    Kind kind = Kind::sell;
    std::string label;  // "Указать цену", "В корзину" or "Продать"
    bool enabled = false;
};

// Not busy; a used bike always, other kinds with stock of at least 1 and a price.
bool shopTileCanSell(const ShopProduct& product, bool busy);
// Not busy, not priced, with a stock part, and parts services present.
bool canSetPrice(const ShopProduct& product, bool busy, bool hasPartsServices);
ShopTileAction shopTileAction(const ShopProduct& product, bool busy, bool hasPartsServices);

// The quick-sale tile of a stock part.
// The trimmed name, else "Без названия".
std::string quickSaleTitle(const PartStockRecord& part);
// 12 up to 38 characters, 11.2 up to 55, else 10.5.
double quickSaleTitlePointSize(const std::string& title);
// The sku (when not empty) and the point name ("точка не указана" when empty)
// joined by " · ".
std::string quickSaleSubtitle(const PartStockRecord& part);
// A part is shown as an accessory or a part by its display category.
ShopProduct quickSaleProduct(const PartStockRecord& part);

struct QuickSaleControls {
    bool decreaseEnabled = false;
    bool increaseEnabled = false;  // the plus button and a tap on the tile
    std::string increaseTooltip;
    bool selected = false;
};
QuickSaleControls quickSaleControls(std::int64_t cartQuantity, bool canIncrease, bool busy);

}  // namespace nurv
