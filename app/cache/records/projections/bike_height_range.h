#pragma once
// The rider height range of a bike, guessed from its size letters (XXS ...
// XXL) or from a two-digit wheel or frame number in its size and name;
// children's bikes go by wheel size. "-" when nothing fits.

#include "cache/records/inventory_item_record.h"

#include <string>
#include <string_view>

namespace nurv {

// `category` holds the category words (its text and name); "160-175 см"
// and the like, or "-".
std::string bikeHeightRange(std::string_view category, std::string_view name, std::string_view size);
// Over the item's category, category name, name and size.
std::string bikeHeightRangeOfItem(const InventoryItemRecord& item);

}  // namespace nurv
