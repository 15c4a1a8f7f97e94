/*
 * Derives a product's pictures from its record alone: web addresses for a used bike and, as a
 * fallback, an icon chosen by kind or, for parts, by a substring of the category.
 */
#include "shop/pictures/shop_product_images.h"

#include "core/base/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace nurv {

std::vector<std::string> productNetworkPhotoUrls(const ShopProduct& product) {
    std::vector<std::string> urls;
    if (!product.usedBike) return urls;
    // Goes in ahead of the photos list so that it stays first; when the list repeats the address,
    // the later copy is dropped.
    if (product.usedBike->photo_url) appendDistinctPictureText(urls, trimText(*product.usedBike->photo_url));
    for (const std::string& photo : product.usedBike->photos) appendDistinctPictureText(urls, trimText(photo));
    return urls;
}

ShopPlaceholderIcon shopPlaceholderIcon(const ShopProduct& product) {
    switch (product.kind) {
        case ShopProductKind::newBike:
        case ShopProductKind::oldBike:
            return ShopPlaceholderIcon::bicycle;
        case ShopProductKind::accessory:
            return ShopPlaceholderIcon::bag;
        case ShopProductKind::part:
            break;
    }
    // The first matching stem wins, so order matters: a category holding both "тормоз" and "рул"
    // gets the brake. New stems must be lower case and spelled with "е", as the category is folded
    // before the search.
    static const std::array<std::pair<const char*, ShopPlaceholderIcon>, 10> stems = {{
        {"покрыш", ShopPlaceholderIcon::wheel},
        {"колес", ShopPlaceholderIcon::wheel},
        {"камер", ShopPlaceholderIcon::wheel},
        {"тормоз", ShopPlaceholderIcon::brake},
        {"цеп", ShopPlaceholderIcon::chain},
        {"кассет", ShopPlaceholderIcon::chain},
        {"рул", ShopPlaceholderIcon::adjuster},
        {"седл", ShopPlaceholderIcon::adjuster},
        {"вилк", ShopPlaceholderIcon::tools},
        {"аморт", ShopPlaceholderIcon::tools},
    }};
    const std::string category = foldYo(toLowerText(shopProductCategory(product)));
    for (const auto& [stem, icon] : stems)
        if (category.find(stem) != std::string::npos) return icon;
    return ShopPlaceholderIcon::gear;
}

}  // namespace nurv
