#include "inventory/photos/product_picture_paths.h"

#include "core/base/text.h"

#include <QString>

#include <algorithm>
#include <set>

namespace nurv {

namespace {

bool productSlugKeeps(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= u'а' && u <= u'я');
}

// Every run of 5 to 8 digits standing on its own.
std::vector<std::string> productPictureNumbers(const std::string& text) {
    std::vector<std::string> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end - i >= 5 && end - i <= 8) numbers.push_back(text.substr(i, end - i));
        i = end;
    }
    return numbers;
}

}  // namespace

std::string productPictureSlug(std::string_view text) {
    const QString lower = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
    QString slug;
    bool inRun = false;
    for (QChar c : lower) {
        if (c == QChar(u'ё')) c = QChar(u'е');
        if (productSlugKeeps(c)) {
            slug += c;
            inRun = false;
        } else if (!inRun) {
            slug += QLatin1Char('-');
            inRun = true;
        }
    }
    if (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
    return slug.toStdString();
}

std::vector<std::string> productPictureAssetPaths(const ShopProductEntry& entry) {
    std::vector<std::string> paths;
    if (!entry.product) return paths;
    const ShopCatalogProduct& product = *entry.product;
    std::vector<std::string> names = {trimText(product.name), trimText(product.article)};
    for (const std::string& text : {product.name, product.article, product.description})
        for (std::string& number : productPictureNumbers(text)) names.push_back(std::move(number));
    std::set<std::string> seen;
    for (const std::string& name : names) {
        const std::string slug = productPictureSlug(name);
        if (slug.empty() || slug == "-" || !seen.insert(slug).second) continue;
        for (const char* extension : {"jpg", "jpeg", "png", "webp"})
            paths.push_back(std::string(kShopPartPicturesFolder) + "/" + slug + "." + extension);
    }
    return paths;
}

std::vector<std::string> productPicturesInAssetIndex(const std::vector<std::string>& candidates,
                                                     const std::optional<std::vector<std::string>>& index) {
    if (!index) return candidates;
    const std::set<std::string> listed(index->begin(), index->end());
    std::vector<std::string> kept;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept),
                 [&listed](const std::string& path) { return listed.count(path) != 0; });
    return kept;
}

}  // namespace nurv
