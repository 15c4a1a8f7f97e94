/*
 * Builds the index in two passes: the first fills the entries, the combined byte bits and the
 * vocabulary rows, the second maps articles to entry positions. Entry i, vocabulary row i and a
 * position i in byArticle mean the same part, so the entries must not be reordered afterwards.
 */
#include "cache/goods/goods_search_index.h"

#include "cache/goods/part_categories.h"
#include "core/search/prepared_text_cache.h"

namespace nurv {

std::uint64_t textByteBits(std::string_view text) {
    std::uint64_t bits = 0;
    // The cast keeps bytes above 127 from giving a negative shift. Bytes 64 apart share a bit: "a"
    // (97) and "!" (33) both set bit 33.
    for (const char c : text) bits |= std::uint64_t{1} << (static_cast<unsigned char>(c) % 64);
    return bits;
}

GoodsSearchIndex buildGoodsSearchIndex(const std::vector<PartStockRecord>& parts,
                                       const GoodsExtraSearchTexts& extraSearchTexts) {
    GoodsSearchIndex index;
    index.entries.reserve(parts.size());
    PreparedTextCache cache;
    for (const PartStockRecord& part : parts) {
        std::vector<std::optional<std::string>> texts{part.name, part.sku};
        if (extraSearchTexts) {
            for (std::optional<std::string>& text : extraSearchTexts(part)) texts.push_back(std::move(text));
        }
        std::string article = compactArticleKey(part.sku);
        // Must come before the next line, which moves the article away.
        const std::uint64_t bits = textByteBits(article);
        index.entries.push_back({part, std::move(article), partKey(part), cache.preparedRow(texts), bits});
        index.articleBits |= bits;
        index.vocabulary.addRow(index.entries.back().text.tokens);
    }
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const std::string& article = index.entries[i].compactArticle;
        if (!article.empty()) index.byArticle[article].push_back(i);
    }
    return index;
}

}  // namespace nurv
