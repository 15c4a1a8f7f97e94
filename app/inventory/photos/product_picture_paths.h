#pragma once
// The pictures of a shop product card: the catalog pictures among the
// application's assets that the product's names point to, reduced to those
// the asset index lists.

#include "cache/records/inventory_item_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr char kShopPartPicturesFolder[] = "assets/images/shop_parts";

struct ShopCatalogProduct {
    std::string name;
    std::string article;  // the product's article number or SKU
    std::string description;
};

// A product card's entry: the catalog product and, for a bike of the point,
// the bike itself.
struct ShopProductEntry {
    std::optional<ShopCatalogProduct> product;
    std::optional<InventoryItemRecord> bike;
};

// Lower case, "ё" as "е", Latin letters, digits and Cyrillic letters kept,
// every other run one "-", a trailing "-" dropped.
std::string productPictureSlug(std::string_view text);

// For each distinct slug of the name, the article and every 5- to 8-digit
// number in the product's texts: the folder, "/", the slug and each of
// ".jpg", ".jpeg", ".png", ".webp". None without a product.
std::vector<std::string> productPictureAssetPaths(const ShopProductEntry& entry);

// The candidates the index lists, in their order; all of them without an
// index (it could not be read).
std::vector<std::string> productPicturesInAssetIndex(const std::vector<std::string>& candidates,
                                                     const std::optional<std::vector<std::string>>& index);

}  // namespace nurv
