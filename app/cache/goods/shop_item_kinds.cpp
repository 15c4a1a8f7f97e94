/*
 * Compares the display category with fixed lower-case texts, so an item without a stored category
 * is classed by the guess from its name and article.
 */
#include "cache/goods/shop_item_kinds.h"

#include "cache/goods/part_categories.h"
#include "core/base/text.h"

namespace nurv {

bool isNewBikeDisplayCategory(std::string_view displayCategory) {
    return toLowerText(trimText(displayCategory)) == "новые велосипеды";
}

bool isAccessoryDisplayCategory(std::string_view displayCategory) {
    return foldYo(toLowerText(displayCategory)) == "аксессуары";
}

// The guess never yields this category, so only a stored one can make an item a new bike.
bool isNewBikeShopItem(const PartStockRecord& item) { return isNewBikeDisplayCategory(partDisplayCategory(item)); }

bool isAccessoryShopItem(const PartStockRecord& item) { return isAccessoryDisplayCategory(partDisplayCategory(item)); }

}  // namespace nurv
