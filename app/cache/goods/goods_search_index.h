#pragma once
// The search index over a list of spare parts and shop goods, built once per
// screen or dialog: each part's compact article, its key and the prepared
// words of its name, article and extra texts, the distinct words of all
// parts, and the parts by article.

#include "cache/records/part_stock_record.h"
#include "core/search/search_query_matcher.h"
#include "core/search/search_vocabulary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nurv {

// The bytes a text holds, each as bit (byte % 64): a text holding every
// byte of another has all its bits, so one whose bits lack one of the
// other's cannot contain it.
std::uint64_t textByteBits(std::string_view text);

struct GoodsSearchEntry {
    PartStockRecord part;
    std::string compactArticle;  // compactArticleKey of the article; may be empty
    std::string key;             // partKey
    PreparedSearchText text;
    std::uint64_t articleBits = 0;  // textByteBits of compactArticle
};

struct GoodsSearchIndex {
    std::vector<GoodsSearchEntry> entries;
    // The words of the entries' texts; its row i is entry i.
    SearchVocabulary vocabulary;
    // Each non-empty compact article to the positions of the entries that
    // have it, in list order.
    std::unordered_map<std::string, std::vector<std::size_t>> byArticle;
    // Every entry's articleBits together: a query lacking one of them is in
    // no article.
    std::uint64_t articleBits = 0;
};

// The additional search texts of a part (absent ones are skipped).
using GoodsExtraSearchTexts = std::function<std::vector<std::optional<std::string>>(const PartStockRecord&)>;

// One entry per part in list order; the texts are prepared through one cache
// of 512 texts, so repeated categories and point names are tokenised once.
GoodsSearchIndex buildGoodsSearchIndex(const std::vector<PartStockRecord>& parts,
                                       const GoodsExtraSearchTexts& extraSearchTexts = {});

}  // namespace nurv
