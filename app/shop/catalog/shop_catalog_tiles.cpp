/*
 * Turns a product or a stock part, plus the busy, service and cart values the caller passes, into
 * the texts and enabled flags that tiles and chips show. Nothing is kept between calls, so results
 * have to be asked for again after stock, price or cart change. Price, stock and the right to sell
 * come from the shared shop product functions; this code adds the wording and picks the button.
 * Quick-sale tiles take the stock part directly, and quickSaleProduct wraps it so that the same
 * product functions apply to it.
 */
#include "shop/catalog/shop_catalog_tiles.h"

#include "cache/goods/shop_item_kinds.h"
#include "core/base/text.h"
#include "core/text/inventory_number.h"
#include "core/text/money_format.h"

#include <cstddef>
#include <string_view>

namespace nurv {

std::string shopCatalogFilterName(ShopCatalogFilter filter) {
    switch (filter) {
        case ShopCatalogFilter::all:
            return "Все";
        case ShopCatalogFilter::newBikes:
            return "Новые велосипеды";
        case ShopCatalogFilter::oldBikes:
            return "БУ велосипеды";
        case ShopCatalogFilter::parts:
            return "Запчасти";
        case ShopCatalogFilter::accessories:
            return "Аксессуары";
    }
    return {};
}

bool shopProductMatchesFilter(const ShopProduct& product, ShopCatalogFilter filter) {
    switch (filter) {
        case ShopCatalogFilter::all:
            return true;
        case ShopCatalogFilter::newBikes:
            return product.kind == ShopProductKind::newBike;
        case ShopCatalogFilter::oldBikes:
            return product.kind == ShopProductKind::oldBike;
        case ShopCatalogFilter::parts:
            return product.kind == ShopProductKind::part;
        case ShopCatalogFilter::accessories:
            return product.kind == ShopProductKind::accessory;
    }
    return false;
}

// The slots are fixed by number and have to follow the order of kShopCatalogFilters. Slot 0 counts
// every product and each kind adds to one further slot: two parts and one used bike give 3, 0, 1,
// 2, 0.
std::array<std::size_t, 5> shopCategoryCounts(const std::vector<ShopProduct>& products) {
    std::array<std::size_t, 5> counts{};
    counts[0] = products.size();
    for (const ShopProduct& product : products) {
        switch (product.kind) {
            case ShopProductKind::newBike:
                ++counts[1];
                break;
            case ShopProductKind::oldBike:
                ++counts[2];
                break;
            case ShopProductKind::part:
                ++counts[3];
                break;
            case ShopProductKind::accessory:
                ++counts[4];
                break;
        }
    }
    return counts;
}

std::string shopCategoryChipLabel(ShopCatalogFilter filter, std::size_t count) {
    return shopCatalogFilterName(filter) + " · " + std::to_string(count);
}

// Stock is printed as stored, so a quantity of -2 reads "-2 шт." and carries the warning.
ShopBadgeText shopStockBadge(const ShopProduct& product) {
    const std::int64_t stock = shopProductStock(product);
    return {std::to_string(stock) + " шт.", product.kind != ShopProductKind::oldBike && stock <= 0};
}

bool shopTileShowsInventoryNumber(const ShopProduct& product) {
    return product.usedBike && product.usedBike->inventory_number.has_value();
}

ShopBadgeText shopTileCornerBadge(const ShopProduct& product) {
    // This test also guarantees that usedBike holds a value, which the next line dereferences.
    if (shopTileShowsInventoryNumber(product))
        return {"№ " + formatInventoryNumber(product.usedBike->inventory_number), false};
    return shopStockBadge(product);
}

std::string shopTileCartBadgeText(std::int64_t cartQuantity) {
    return cartQuantity >= 1 ? "В корзине: " + std::to_string(cartQuantity) : std::string();
}

bool shopProductOutOfStock(const ShopProduct& product) {
    return product.kind != ShopProductKind::oldBike && shopProductStock(product) < 1;
}

namespace {

// Plain byte comparisons: the bytes of a Cyrillic letter in UTF-8 lie outside both ranges, whether
// char is signed or not.
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the text is spaces, an optional "№", spaces, then zeros only.
bool isNumberLead(std::string_view text) {
    // The sign takes several bytes in UTF-8, so it is compared as a string and skipped by its
    // whole length.
    constexpr std::string_view kNumeroSign = "№";
    std::size_t at = 0;
    while (at < text.size() && isAsciiSpace(text[at])) ++at;
    if (text.substr(at, kNumeroSign.size()) == kNumeroSign) at += kNumeroSign.size();
    while (at < text.size() && isAsciiSpace(text[at])) ++at;
    while (at < text.size() && text[at] == '0') ++at;
    // Empty text passes too, which lets a number with nothing in front of it be cut.
    return at == text.size();
}

}  // namespace

std::string shopTileTitle(const ShopProduct& product) {
    const std::string title = shopProductTitle(product);
    if (!shopTileShowsInventoryNumber(product)) return title;
    // The number must stand on its own: inventory number 7 is not cut from
    // the end of "Велосипед 17". The cut is the longest end of the title
    // that is spaces, an optional "№", spaces, zeros and the number, with
    // no digit before it.
    const std::string number = std::to_string(*product.usedBike->inventory_number);
    const std::string_view text = title;
    // The length is checked first because the subtraction is unsigned and would wrap for a title
    // shorter than the number.
    if (text.size() < number.size() || text.substr(text.size() - number.size()) != number) return title;
    const std::size_t numberAt = text.size() - number.size();
    // Cuts are tried from the left, so the first match removes the most. For "Велосипед № 007" and
    // number 7 the lead is " № 00" and "Велосипед" remains. In "Велосипед 17" the cut before "7"
    // follows a digit and the cut before "17" leaves a "1" in the lead, so the title stays whole.
    for (std::size_t cut = 0; cut <= numberAt; ++cut) {
        if (cut > 0 && isAsciiDigit(text[cut - 1])) continue;
        if (!isNumberLead(text.substr(cut, numberAt - cut))) continue;
        // Trimming is needed when the name itself ends in a digit: in "Giant 26 007" the cut right
        // after "26" is refused, the next one matches, and the space before it is still attached.
        const std::string rest = trimText(text.substr(0, cut));
        // A title of just "№ 007" comes back whole; trying shorter cuts would leave a bare "№".
        return rest.empty() ? title : rest;
    }
    return title;
}

std::string shopTileSubtitle(const ShopProduct& product) {
    std::vector<std::string> parts;
    switch (product.kind) {
        case ShopProductKind::newBike:
            parts.push_back("Новый велосипед");
            break;
        case ShopProductKind::oldBike:
            parts.push_back("БУ велосипед");
            break;
        case ShopProductKind::part:
        case ShopProductKind::accessory: {
            std::string category = shopProductCategory(product);
            // Matches the exact placeholder text of shopProductCategory, so the two spellings have
            // to change together.
            if (category == "Без категории")
                category = product.kind == ShopProductKind::part ? "Запчасть" : "Аксессуар";
            parts.push_back(std::move(category));
            break;
        }
    }
    if (product.usedBike && !trimText(product.usedBike->size).empty())
        parts.push_back("размер " + trimText(product.usedBike->size));
    if (product.part && !trimText(product.part->sku).empty()) parts.push_back(trimText(product.part->sku));
    return joinTexts(parts, " · ");
}

std::string shopTilePriceText(const ShopProduct& product) {
    return shopProductHasPrice(product) ? formatRublesExact(shopProductPrice(product)) : "Без цены";
}

bool shopTileCanSell(const ShopProduct& product, bool busy) { return !busy && canSellShopProduct(product); }

bool canSetPrice(const ShopProduct& product, bool busy, bool hasPartsServices) {
    return !busy && !shopProductHasPrice(product) && product.part && hasPartsServices;
}

// An unpriced used bike gets the price button even without parts services. An unpriced part
// without them falls through to "В корзину", which stays disabled because selling it requires a
// price.
ShopTileAction shopTileAction(const ShopProduct& product, bool busy, bool hasPartsServices) {
    const bool oldBike = product.kind == ShopProductKind::oldBike;
    if (!shopProductHasPrice(product) && (oldBike || (product.part && hasPartsServices))) {
        // The branch has already established the missing price and, for parts, the record and the
        // services, so both sides come down to not being busy.
        const bool enabled = oldBike ? shopTileCanSell(product, busy) : canSetPrice(product, busy, true);
        return {ShopTileAction::Kind::setPrice, "Указать цену", enabled};
    }
    const bool bike = oldBike || product.kind == ShopProductKind::newBike;
    return {ShopTileAction::Kind::sell, bike ? "Продать" : "В корзину", shopTileCanSell(product, busy)};
}

std::string quickSaleTitle(const PartStockRecord& part) {
    const std::string name = trimText(part.name);
    return name.empty() ? "Без названия" : name;
}

double quickSaleTitlePointSize(const std::string& title) {
    // Counts code points, not bytes: 30 Cyrillic letters take 60 bytes and would otherwise get the
    // smallest size.
    const std::size_t length = codePointCount(title);
    if (length <= 38) return 12;
    if (length <= 55) return 11.2;
    return 10.5;
}

std::string quickSaleSubtitle(const PartStockRecord& part) {
    std::vector<std::string> parts;
    if (!trimText(part.sku).empty()) parts.push_back(trimText(part.sku));
    const std::string point = trimText(part.point_name);
    parts.push_back(point.empty() ? "точка не указана" : point);
    return joinTexts(parts, " · ");
}

// Gives only the accessory or part kind, never a bike kind, and leaves usedBike empty.
ShopProduct quickSaleProduct(const PartStockRecord& part) {
    return {isAccessoryShopItem(part) ? ShopProductKind::accessory : ShopProductKind::part, part, std::nullopt};
}

// The caller decides whether stock allows one more. Busy disables both buttons but leaves the
// tooltip and the selection alone: quantity 2 with no increase allowed stays selected and can only
// go down.
QuickSaleControls quickSaleControls(std::int64_t cartQuantity, bool canIncrease, bool busy) {
    return {!busy && cartQuantity > 0, !busy && canIncrease,
            canIncrease ? "Добавить одну штуку" : "Весь остаток уже выбран", cartQuantity > 0};
}

}  // namespace nurv
