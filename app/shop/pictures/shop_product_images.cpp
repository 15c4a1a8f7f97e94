#include "shop/pictures/shop_product_images.h"

#include "core/base/text.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <utility>

namespace nurv {

namespace {

void appendDistinct(std::vector<std::string>& list, std::string value) {
    if (value.empty() || std::find(list.begin(), list.end(), value) != list.end()) return;
    list.push_back(std::move(value));
}

void appendMatches(std::vector<std::string>& out, const QRegularExpression& pattern, const QString& text) {
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        std::string token = trimText(toStdString(matches.next().captured(0)));
        if (!token.empty()) out.push_back(std::move(token));
    }
}

bool slugKeeps(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'а' && c <= u'я'); }

}  // namespace

std::vector<std::string> productNetworkPhotoUrls(const ShopProduct& product) {
    std::vector<std::string> urls;
    if (!product.usedBike) return urls;
    if (product.usedBike->photo_url) appendDistinct(urls, trimText(*product.usedBike->photo_url));
    for (const std::string& photo : product.usedBike->photos) appendDistinct(urls, trimText(photo));
    return urls;
}

std::vector<std::string> productArticleTokens(std::string_view text) {
    static const QRegularExpression numbers(QStringLiteral("\\b\\d{5,8}\\b"));
    static const QRegularExpression codes(QStringLiteral("\\b[A-Za-z]{1,8}\\d[A-Za-z0-9._/-]{2,}\\b"));
    const QString qtext = toQString(text);
    std::vector<std::string> tokens;
    appendMatches(tokens, numbers, qtext);
    appendMatches(tokens, codes, qtext);
    return tokens;
}

std::vector<std::string> productImageKeywords(const PartStockRecord& part) {
    std::vector<std::string> keywords;
    const std::string sku = trimText(part.sku);
    const std::string name = trimText(part.name);
    appendDistinct(keywords, sku);
    for (std::string& token : productArticleTokens(sku)) appendDistinct(keywords, std::move(token));
    for (std::string& token : productArticleTokens(name)) appendDistinct(keywords, std::move(token));
    appendDistinct(keywords, name);
    for (std::string& token : productArticleTokens(part.category)) appendDistinct(keywords, std::move(token));
    return keywords;
}

std::string assetSlug(std::string_view text) {
    const QString lower = toQString(trimText(text)).toLower();
    QString slug;
    for (QChar c : lower) {
        char16_t u = c.unicode();
        if (u == u'ё') u = u'е';
        if (slugKeeps(u))
            slug += QChar(u);
        else if (!slug.isEmpty() && !slug.endsWith(QLatin1Char('-')))
            slug += QLatin1Char('-');
    }
    while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
    return toStdString(slug);
}

std::vector<std::string> productAssetImageCandidates(const ShopProduct& product) {
    std::vector<std::string> paths;
    if (!product.part) return paths;
    std::vector<std::string> slugs;
    for (const std::string& keyword : productImageKeywords(*product.part)) appendDistinct(slugs, assetSlug(keyword));
    for (const std::string& slug : slugs)
        for (const char* extension : {"jpg", "jpeg", "png", "webp"})
            paths.push_back(std::string(kShopProductAssetFolder) + "/" + slug + "." + extension);
    return paths;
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
