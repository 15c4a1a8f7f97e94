#pragma once
// The goods search over a goods search index: an article typed exactly
// returns the parts that carry it; any other query is scored (article,
// words, learned aliases) and ranked. The results point into the index and
// stay valid while it lives.

#include "cache/goods/goods_search_index.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr int kExactArticleScore = 240;
inline constexpr int kContainedArticleScore = 210;
inline constexpr int kGoodsAliasScore = 20;

// The query without its first leading "арт", "артикул", "sku", "код" or
// "код товара" (any case) with the separator and blanks after it.
std::string stripArticlePrefix(std::string_view query);
// Three or more digits only, or a Latin letter together with a digit.
bool looksLikeArticle(std::string_view compact);
// The query has the article prefix, or looks like an article once the prefix
// is gone and the text compacted.
bool isArticleQuery(std::string_view query);

// A scored entry: its score and its position in the index.
struct ScoredGoodsHit {
    int score = 0;
    std::size_t index = 0;
};

// The index positions of the hits kept by the list ranking (threshold 0, 50
// or 70 by the best score), best first, equal scores in index order, cut to
// the limit.
std::vector<std::size_t> rankScoredGoods(std::optional<std::size_t> limit, const std::vector<ScoredGoodsHit>& hits);

// The positions in the index of the parts found: a limit below 1 finds
// nothing; an empty query lists every part in index order.
std::vector<std::size_t> searchGoodsPositions(const GoodsSearchIndex& index, std::string_view query,
                                              std::optional<int> limit = std::nullopt);
// The same positions in index order, unranked and uncut: for a caller that
// shows the parts found in an order of its own.
std::vector<std::size_t> searchGoodsPositionsInListOrder(const GoodsSearchIndex& index, std::string_view query);
// The same parts.
std::vector<const PartStockRecord*> searchGoods(const GoodsSearchIndex& index, std::string_view query,
                                                std::optional<int> limit = std::nullopt);

}  // namespace nurv
