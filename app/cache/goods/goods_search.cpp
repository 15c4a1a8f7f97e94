/*
 * Answers a goods query in two stages. `answerGoodsQuery` strips the article prefix and either
 * returns positions outright, for an exact article or an empty query, or scores the entries by
 * article, text and learned aliases. The public searches then cut or rank that answer, or keep it
 * in index order. Positions refer to `index.entries`, and the vocabulary's rows must line up with
 * those entries.
 */
#include "cache/goods/goods_search.h"

#include "cache/goods/part_categories.h"
#include "core/base/text.h"
#include "core/search/learned_match_index.h"
#include "core/search/list_search_index.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <set>

namespace nurv {

namespace {

// The expression is built once, on first use. The lookahead wants a blank, a separator, a digit or
// the end after the prefix, so "код123" loses its prefix while "кодекс" stays whole.
const QRegularExpression& articlePrefix() {
    static const QRegularExpression prefix(
        QStringLiteral(u"^\\s*(?:арт(?:икул)?\\.?|sku|код(?:\\s+товара)?)(?=\\s|[:№#=\\-]|\\d|$)\\s*[:№#=\\-]?\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return prefix;
}

bool hasArticlePrefix(std::string_view query) { return articlePrefix().match(toQString(query)).hasMatch(); }

// The limit must not be negative, since the cast would turn it into a huge size and nothing would
// be cut; `searchGoodsPositions` returns before that for limits below 1.
std::vector<std::size_t> firstPositions(std::vector<std::size_t> positions, std::optional<int> limit) {
    if (limit && positions.size() > static_cast<std::size_t>(*limit))
        positions.resize(static_cast<std::size_t>(*limit));
    return positions;
}

}  // namespace

std::string stripArticlePrefix(std::string_view query) {
    QString value = toQString(query);
    const QRegularExpressionMatch match = articlePrefix().match(value);
    // The expression is anchored at the start, so the matched length is exactly what to remove
    // from position 0. A second prefix stays: "sku sku 5" becomes "sku 5".
    if (match.hasMatch()) value.remove(0, match.capturedLength());
    return toStdString(value);
}

// Expects compacted lower-case text, as capital letters do not count as letters here. Thus "123"
// and "ab1" pass, while "12" and "abc" do not.
bool looksLikeArticle(std::string_view compact) {
    const bool allDigits = std::all_of(compact.begin(), compact.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The size test also rules out empty text, for which the digit test is true.
    if (allDigits && compact.size() >= 3) return true;
    const bool letter = std::any_of(compact.begin(), compact.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool digit = std::any_of(compact.begin(), compact.end(), [](char c) { return c >= '0' && c <= '9'; });
    return letter && digit;
}

bool isArticleQuery(std::string_view query) {
    return hasArticlePrefix(query) || looksLikeArticle(compactArticleKey(stripArticlePrefix(query)));
}

std::vector<std::size_t> rankScoredGoods(std::optional<std::size_t> limit, const std::vector<ScoredGoodsHit>& hits) {
    std::vector<SearchHitPosition> positions;
    positions.reserve(hits.size());
    for (const ScoredGoodsHit& hit : hits) positions.push_back({hit.score, hit.index});
    return rankSearchHitPositions(std::move(positions), limit);
}

namespace {

// A query's answer before any ranking: the positions an article typed
// exactly or a query without words gives outright (in index order), else
// every scored entry in index order.
struct GoodsAnswer {
    // When present, even as an empty list, it is the final answer and `scored` is not used.
    std::optional<std::vector<std::size_t>> outright;
    std::vector<ScoredGoodsHit> scored;
};

GoodsAnswer answerGoodsQuery(const GoodsSearchIndex& index, std::string_view query) {
    const std::string stripped = stripArticlePrefix(query);
    const std::string compact = compactArticleKey(stripped);
    const bool article = isArticleQuery(query);
    const SearchQueryMatcher matcher = buildSearchQueryMatcher(stripped);

    // A prefix alone makes the query an article with nothing left to look up, hence the second
    // test. An article that is not found goes on to scoring.
    if (article && !compact.empty()) {
        const auto found = index.byArticle.find(compact);
        if (found != index.byArticle.end()) return {found->second, {}};
    }
    if (!matcher.hasTokens() && !matcher.isIdentifierLike && compact.empty()) {
        std::vector<std::size_t> all(index.entries.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        return {std::move(all), {}};
    }

    std::set<std::string> aliases;
    // Learned aliases are left out for article queries.
    if (!article) aliases = learnedMatchTargets(*learnedMatchIndex(), matcher, "part");
    // An article query is scored as text only when the matcher has layout variants.
    const bool scoreText = !(article && matcher.layoutVariants.empty());
    VocabularySearchScorer scorer(matcher, index.vocabulary);
    // A word query scores only the rows holding a word that answers it; the
    // others are not scored at all.
    const bool byWords = scoreText && matcher.hasTokens() && !matcher.isIdentifierLike;
    const std::vector<char> answering = byWords ? index.vocabulary.rowsAnsweringVariants(matcher) : std::vector<char>();
    // Only the entries whose article holds every byte of the query are
    // searched for it; none when the catalogue's articles lack one.
    const std::uint64_t compactBits = textByteBits(compact);
    // A quick test before the text search: each bit of the query must also be set in the index.
    // Query bits 011 against 101 leave 001, so nothing can match. Passing it proves no match, so
    // the entries are still compared below.
    const bool byArticle = !compact.empty() && (index.articleBits & compactBits) == compactBits;
    std::vector<ScoredGoodsHit> hits;
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const GoodsSearchEntry& entry = index.entries[i];
        std::optional<int> score;
        if (byArticle && (entry.articleBits & compactBits) == compactBits && !entry.compactArticle.empty()) {
            // An exact article can still turn up here when the query does not look like one, such
            // as "12".
            if (entry.compactArticle == compact) {
                score = kExactArticleScore;
            } else if (entry.compactArticle.find(compact) != std::string::npos) {
                score = kContainedArticleScore;
            }
        }
        // `answering` is empty unless the query goes by words, so `byWords` must be tested before
        // it is indexed.
        if (scoreText && (!byWords || answering[i] != 0)) {
            const std::optional<int> text = scorer.score(entry.text, index.vocabulary.rowWords(i));
            // Scores are not added up: the text score replaces the article score only when it is
            // higher, and the alias score below follows the same rule.
            if (text && (!score || *text > *score)) score = text;
        }
        if (!aliases.empty() && aliases.count(entry.key) != 0 && (!score || kGoodsAliasScore > *score))
            score = kGoodsAliasScore;
        // An entry is kept for having a score at all, so a score of 0 still counts as a hit.
        if (score) hits.push_back({*score, i});
    }
    return {std::nullopt, std::move(hits)};
}

}  // namespace

std::vector<std::size_t> searchGoodsPositions(const GoodsSearchIndex& index, std::string_view query,
                                              std::optional<int> limit) {
    // Stops before any search and keeps the casts to an unsigned size below free of negative
    // limits.
    if (limit && *limit < 1) return {};
    GoodsAnswer answer = answerGoodsQuery(index, query);
    if (answer.outright) return firstPositions(std::move(*answer.outright), limit);
    std::optional<std::size_t> kept;
    if (limit) kept = static_cast<std::size_t>(*limit);
    return rankScoredGoods(kept, answer.scored);
}

std::vector<std::size_t> searchGoodsPositionsInListOrder(const GoodsSearchIndex& index, std::string_view query) {
    GoodsAnswer answer = answerGoodsQuery(index, query);
    if (answer.outright) return std::move(*answer.outright);
    std::vector<SearchHitPosition> hits;
    hits.reserve(answer.scored.size());
    for (const ScoredGoodsHit& hit : answer.scored) hits.push_back({hit.score, hit.index});
    std::vector<std::size_t> positions;
    // The hits go in by index order, and no limit applies to them.
    for (const SearchHitPosition& hit : keptSearchHits(std::move(hits))) positions.push_back(hit.position);
    return positions;
}

std::vector<const PartStockRecord*> searchGoods(const GoodsSearchIndex& index, std::string_view query,
                                                std::optional<int> limit) {
    std::vector<const PartStockRecord*> parts;
    // The pointers lead into `index.entries`, so rebuilding or growing that list invalidates them.
    for (std::size_t i : searchGoodsPositions(index, query, limit)) parts.push_back(&index.entries[i].part);
    return parts;
}

}  // namespace nurv
