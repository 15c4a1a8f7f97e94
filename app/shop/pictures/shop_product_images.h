#pragma once
// Where a shop product's picture comes from: the used bike's server photo
// addresses, the pictures shipped with the application found by the stock
// part's article numbers and name, and the placeholder icon of its kind.

#include "cache/records/part_stock_record.h"
#include "shop/goods/shop_product.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The folder of the shipped shop part pictures.
inline constexpr char kShopProductAssetFolder[] = "assets/images/shop_parts";

// The used bike's trimmed photo_url, then each trimmed entry of its photos;
// empty and repeated addresses skipped. Empty for products without a bike.
std::vector<std::string> productNetworkPhotoUrls(const ShopProduct& product);

// Every 5- to 8-digit number, then every Latin article code (letters, a
// digit and at least two more article characters), trimmed, empty skipped.
std::vector<std::string> productArticleTokens(std::string_view text);

// Distinct, in order: the trimmed sku, the sku's article tokens, the trimmed
// name's article tokens, the trimmed name, the category's article tokens.
std::vector<std::string> productImageKeywords(const PartStockRecord& part);

// Trimmed and lower-cased, "ё" as "е"; digits, a-z and а-я copied, any other
// character one "-" after something written and not after a "-"; trailing
// "-" removed ("Покрышка 26x2.10 лёгкая" gives "покрышка-26x2-10-легкая").
std::string assetSlug(std::string_view text);

// For each distinct non-empty slug of the stock part's keywords, the folder,
// "/", the slug and ".jpg", ".jpeg", ".png", ".webp" in that order. Empty
// for products without a stock part.
std::vector<std::string> productAssetImageCandidates(const ShopProduct& product);

enum class ShopPlaceholderIcon { bicycle, bag, wheel, brake, chain, adjuster, tools, gear };

// Bikes a bicycle, accessories a bag; parts by the first stem their display
// category (lower case, "ё" as "е") contains: wheel, brake, chain, adjuster,
// tools, else a gear.
ShopPlaceholderIcon shopPlaceholderIcon(const ShopProduct& product);

}  // namespace nurv
