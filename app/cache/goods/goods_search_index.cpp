#include "cache/goods/goods_search_index.h"

#include "cache/goods/part_categories.h"
#include "core/search/prepared_text_cache.h"

namespace nurv {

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
        index.entries.push_back({part, compactArticleKey(part.sku), partKey(part), cache.preparedRow(texts)});
        index.vocabulary.addRow(index.entries.back().text.tokens);
    }
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const std::string& article = index.entries[i].compactArticle;
        if (!article.empty()) index.byArticle[article].push_back(i);
    }
    return index;
}

}  // namespace nurv
