#include "cache/goods/shop_item_kinds.h"

#include "cache/goods/part_categories.h"
#include "core/base/text.h"

namespace nurv {

bool isNewBikeShopItem(const PartStockRecord& item) {
    return toLowerText(trimText(partDisplayCategory(item))) == toLowerText("Новые велосипеды");
}

bool isAccessoryShopItem(const PartStockRecord& item) {
    return foldYo(toLowerText(partDisplayCategory(item))) == foldYo(toLowerText("Аксессуары"));
}

}  // namespace nurv
