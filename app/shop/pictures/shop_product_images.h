#pragma once
// Where a shop product's picture comes from: the used bike's server photo
// addresses, the pictures shipped with the application found by the stock
// part's article numbers and name (productAssetImageCandidates of
// inventory/photos), and the placeholder icon of its kind.

#include "inventory/photos/product_picture_paths.h"
#include "shop/goods/shop_product.h"

#include <string>
#include <vector>

namespace nurv {

// The used bike's trimmed photo_url, then each trimmed entry of its photos;
// empty and repeated addresses skipped. Empty for products without a bike.
std::vector<std::string> productNetworkPhotoUrls(const ShopProduct& product);

enum class ShopPlaceholderIcon { bicycle, bag, wheel, brake, chain, adjuster, tools, gear };

// Bikes a bicycle, accessories a bag; parts by the first stem their display
// category (lower case, "ё" as "е") contains: wheel, brake, chain, adjuster,
// tools, else a gear.
ShopPlaceholderIcon shopPlaceholderIcon(const ShopProduct& product);

}  // namespace nurv
