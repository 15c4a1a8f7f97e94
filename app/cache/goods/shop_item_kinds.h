#pragma once
// Which of the shop's kinds a shop item (a stock card) is: a new bike, an
// accessory or else a spare part, decided by its display category alone.

#include "cache/records/part_stock_record.h"

#include <string_view>

namespace nurv {

// The same tests over a display category already worked out.
bool isNewBikeDisplayCategory(std::string_view displayCategory);
bool isAccessoryDisplayCategory(std::string_view displayCategory);

// The display category, trimmed and lower-cased, is "новые велосипеды".
bool isNewBikeShopItem(const PartStockRecord& item);
// The display category, lower-cased with "ё" as "е" (not trimmed), is
// "аксессуары".
bool isAccessoryShopItem(const PartStockRecord& item);

}  // namespace nurv
