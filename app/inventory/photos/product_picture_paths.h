#pragma once
// The pictures shipped with the application for a shop product: the asset
// paths its stock part's article numbers and name point to, and those among
// them that the asset index lists. One lookup for the shop tiles and the
// product card's picture dialog.

#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The folder of the shipped shop part pictures.
inline constexpr char kShopPartPicturesFolder[] = "assets/images/shop_parts";

// A product card's entry: the stock part and, for a bike of the point, the
// bike itself.
struct ShopProductEntry {
    std::optional<PartStockRecord> part;
    std::optional<InventoryItemRecord> bike;
};

// Every 5- to 8-digit number, then every Latin article code (letters, a
// digit and at least two more article characters), trimmed, empty skipped.
std::vector<std::string> productArticleTokens(std::string_view text);

// A non-empty text not yet in the list goes to its end: the picture
// lookups' keywords, slugs and photo addresses, each listed once.
void appendDistinctPictureText(std::vector<std::string>& list, std::string value);

// Distinct, in order: the trimmed sku, the sku's article tokens, the trimmed
// name's article tokens, the trimmed name, the category's article tokens.
std::vector<std::string> productImageKeywords(const PartStockRecord& part);

// Trimmed and lower-cased, "ё" as "е"; digits, a-z and а-я copied, any other
// character one "-" after something written and not after a "-"; trailing
// "-" removed ("Покрышка 26x2.10 лёгкая" gives "покрышка-26x2-10-легкая").
std::string assetSlug(std::string_view text);

// For each distinct non-empty slug of the stock part's keywords, the folder,
// "/", the slug and ".jpg", ".jpeg", ".png", ".webp" in that order. Empty
// without a stock part (used bikes).
std::vector<std::string> productAssetImageCandidates(const std::optional<PartStockRecord>& part);

// The candidates the index lists, in their order; all of them without an
// index (it could not be read).
std::vector<std::string> productPicturesInAssetIndex(const std::vector<std::string>& candidates,
                                                     const std::optional<std::vector<std::string>>& index);

}  // namespace nurv
