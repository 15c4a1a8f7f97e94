/*
 * Derives the texts, price, stock and key of a product from its kind and from whichever record it
 * carries. Titles, points, prices and keys look at the part first and then at the used bike, while
 * category, stock and the right to sell look at the kind first. The details line and the search
 * text are assembled from the simpler functions here, so a change to one of those also changes
 * what they contain.
 */
#include "shop/goods/shop_product.h"

#include "cache/goods/part_categories.h"
#include "core/base/text.h"
#include "core/text/inventory_number.h"

#include <QString>

#include <vector>

namespace nurv {

namespace {

std::string kindWord(ShopProductKind kind) {
    switch (kind) {
        case ShopProductKind::newBike:
            return "Новый велосипед";
        case ShopProductKind::oldBike:
            return "БУ велосипед";
        case ShopProductKind::part:
            return "Запчасть";
        case ShopProductKind::accessory:
            return "Аксессуар";
    }
    return {};
}

}  // namespace

// These words form the prefix of shopProductKey, so renaming one changes the keys of that kind.
std::string shopProductKindName(ShopProductKind kind) {
    switch (kind) {
        case ShopProductKind::newBike:
            return "newBike";
        case ShopProductKind::oldBike:
            return "oldBike";
        case ShopProductKind::part:
            return "part";
        case ShopProductKind::accessory:
            return "accessory";
    }
    return {};
}

// A name made only of spaces counts as missing and passes the choice on to the next record.
std::string shopProductTitle(const ShopProduct& product) {
    if (product.part && !trimText(product.part->name).empty()) return trimText(product.part->name);
    if (product.usedBike && !trimText(product.usedBike->name).empty()) return trimText(product.usedBike->name);
    return "Без названия";
}

std::string shopProductPointName(const ShopProduct& product) {
    std::string name = product.part ? trimText(product.part->point_name) : std::string();
    if (name.empty() && product.usedBike) name = trimText(product.usedBike->point_name);
    return name.empty() ? "точка не указана" : name;
}

// The kind is tested before the part, so a new bike shows the fixed bike category whatever
// category its part record has.
std::string shopProductCategory(const ShopProduct& product) {
    if (product.kind == ShopProductKind::newBike) return "Новые велосипеды";
    if (product.kind == ShopProductKind::oldBike) return "БУ велосипеды";
    if (!product.part) return "Без категории";
    return partDisplayCategory(*product.part);
}

// A present part decides alone: its zero price does not fall back to the used bike.
// shopProductHasPrice picks the record in the same order, and the two must agree, since price
// texts test with one and print with the other.
Money shopProductPrice(const ShopProduct& product) {
    if (product.part) return product.part->selling_price;
    return product.usedBike ? product.usedBike->price : Money();
}

bool shopProductHasPrice(const ShopProduct& product) {
    // A stored price above 0, read to the kopeck, is a price.
    if (product.part) return product.part->selling_price.isPositive();
    return product.usedBike && product.usedBike->price.isPositive();
}

// A part's quantity is returned unclamped, so callers compare with 1 rather than test for zero.
std::int64_t shopProductStock(const ShopProduct& product) {
    if (product.kind == ShopProductKind::oldBike) return 1;
    return product.part ? product.part->quantity : 0;
}

bool canSellShopProduct(const ShopProduct& product) {
    // A used bike passes even without a price; the tile's "Указать цену" button relies on this to
    // be enabled.
    if (product.kind == ShopProductKind::oldBike) return true;
    return shopProductStock(product) >= 1 && shopProductHasPrice(product);
}

std::string shopProductDescription(const ShopProduct& product) {
    return product.part ? trimText(product.part->description) : std::string();
}

std::string shopProductDetailsLine(const ShopProduct& product) {
    std::vector<std::string> bits;
    if (product.usedBike && product.usedBike->inventory_number)
        bits.push_back("№ " + formatInventoryNumber(product.usedBike->inventory_number));
    if (product.part && !trimText(product.part->sku).empty()) bits.push_back(trimText(product.part->sku));
    if (product.usedBike && !trimText(product.usedBike->size).empty())
        bits.push_back("размер " + trimText(product.usedBike->size));
    // The point is added unconditionally, with its own placeholder, so the line is never empty.
    bits.push_back(shopProductPointName(product));
    return joinTexts(bits, " · ");
}

// The inventory number, sku and size get in only through the details line, which also repeats the
// point name.
std::string shopProductSearchText(const ShopProduct& product) {
    return joinTexts({shopProductTitle(product), shopProductCategory(product), kindWord(product.kind),
                      shopProductPointName(product), shopProductDetailsLine(product), shopProductDescription(product)},
                     " ");
}

// The kind prefix keeps records of different tables apart: part 5 gives "part:5" and used bike 5
// gives "oldBike:5". The same part shown under another kind gets another key.
std::string shopProductKey(const ShopProduct& product) {
    std::string id;
    if (product.part) {
        id = std::to_string(product.part->id);
    } else if (product.usedBike) {
        id = std::to_string(product.usedBike->id);
    } else {
        id = std::to_string(qHash(toQString(shopProductTitle(product))));
    }
    return shopProductKindName(product.kind) + ":" + id;
}

}  // namespace nurv
