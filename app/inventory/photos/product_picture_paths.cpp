/*
 * Turns a stock part's sku, name and category into asset paths where its picture may lie. The
 * texts become distinct keywords, each keyword a slug, and each slug four paths, one per
 * extension; productPicturesInAssetIndex then drops what the index does not list. Each step keeps
 * the order, so paths from the sku come before those from the name and the category. The functions
 * share no changing state and touch no file.
 */
#include "inventory/photos/product_picture_paths.h"

#include "core/base/text.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace nurv {

namespace {

// Whole matches are taken, left to right and without overlap; repeats stay in, since the callers
// drop them through appendDistinctPictureText.
void appendMatches(std::vector<std::string>& out, const QRegularExpression& pattern, const QString& text) {
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        std::string token = trimText(toStdString(matches.next().captured(0)));
        if (!token.empty()) out.push_back(std::move(token));
    }
}

// The range а-я does not contain "ё", which is why assetSlug turns it into "е" before asking.
bool slugKeeps(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'а' && c <= u'я'); }

}  // namespace

void appendDistinctPictureText(std::vector<std::string>& list, std::string value) {
    if (value.empty() || std::find(list.begin(), list.end(), value) != list.end()) return;
    list.push_back(std::move(value));
}

std::vector<std::string> productArticleTokens(std::string_view text) {
    // The word boundaries refuse part of a longer run: "123456789" gives nothing, and neither does
    // "AB12345", whose digits follow a letter.
    static const QRegularExpression numbers(QStringLiteral("\\b\\d{5,8}\\b"));
    // A letter must stand directly before the digit: "FC-M8100" gives "M8100", not the whole text.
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
    appendDistinctPictureText(keywords, sku);
    for (std::string& token : productArticleTokens(sku)) appendDistinctPictureText(keywords, std::move(token));
    for (std::string& token : productArticleTokens(name)) appendDistinctPictureText(keywords, std::move(token));
    appendDistinctPictureText(keywords, name);
    for (std::string& token : productArticleTokens(part.category))
        appendDistinctPictureText(keywords, std::move(token));
    return keywords;
}

std::string assetSlug(std::string_view text) {
    // Lower-casing has to come first, as slugKeeps accepts lower-case letters only.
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

std::vector<std::string> productAssetImageCandidates(const std::optional<PartStockRecord>& part) {
    std::vector<std::string> paths;
    if (!part) return paths;
    std::vector<std::string> slugs;
    // Different keywords can meet in one slug ("AB 12" and "ab-12"), so distinctness is checked
    // again here; a keyword of punctuation alone gives an empty slug and is skipped.
    for (const std::string& keyword : productImageKeywords(*part)) appendDistinctPictureText(slugs, assetSlug(keyword));
    for (const std::string& slug : slugs)
        for (const char* extension : {"jpg", "jpeg", "png", "webp"})
            paths.push_back(std::string(kShopPartPicturesFolder) + "/" + slug + "." + extension);
    return paths;
}

std::vector<std::string> productPicturesInAssetIndex(const std::vector<std::string>& candidates,
                                                     const std::optional<std::vector<std::string>>& index) {
    // A missing index differs from an empty one: without an index all candidates stay, with an
    // empty one none do.
    if (!index) return candidates;
    const std::set<std::string> listed(index->begin(), index->end());
    std::vector<std::string> kept;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept),
                 [&listed](const std::string& path) { return listed.count(path) != 0; });
    return kept;
}

}  // namespace nurv
