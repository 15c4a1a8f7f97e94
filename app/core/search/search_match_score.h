#pragma once
// The scoring rule of a row against a prepared query, told how each query
// word answers each row word: the one rule behind scoreSearchMatch and the
// vocabulary scorer, which differ only in where a word's similarity comes
// from.

#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/search/search_text_normalization.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nurv::search_detail {

// The query's word lists numbered as the similarities see them: the
// variants first, then the layout variants.
inline const std::vector<SearchToken>& queryWordList(const SearchQueryMatcher& matcher, std::size_t list) {
    return list < matcher.variants.size() ? matcher.variants[list]
                                          : matcher.layoutVariants[list - matcher.variants.size()];
}

inline std::size_t queryWordListCount(const SearchQueryMatcher& matcher) {
    return matcher.variants.size() + matcher.layoutVariants.size();
}

// What the rule asks of the query for every row, worked out once per query.
struct QueryFacts {
    bool hasTokens = false;
    // The compact query is long enough for the bonus of a row that holds it.
    bool compactBonus = false;
};

inline QueryFacts queryFacts(const SearchQueryMatcher& matcher) {
    return {matcher.hasTokens(), codePointCount(matcher.compactQuery) >= 3};
}

// best(list, queryWord) is the highest tokenSimilarity (0 to 100) of that
// query word over the row's words; it may stop at the first 100.
template <typename BestSimilarity>
std::optional<int> wordListScore(const SearchQueryMatcher& matcher, std::size_t list, BestSimilarity& best) {
    const std::size_t queryWords = queryWordList(matcher, list).size();
    long long sum = 0;
    for (std::size_t q = 0; q < queryWords; ++q) {
        const int similarity = best(list, q);
        if (similarity == 0) return std::nullopt;
        sum += similarity;
    }
    const auto count = static_cast<long long>(queryWords);
    return static_cast<int>((2 * sum + count) / (2 * count));
}

// The best score over the lists first..last (exclusive); empty lists skipped.
template <typename BestSimilarity>
std::optional<int> bestWordListScore(const SearchQueryMatcher& matcher, std::size_t first, std::size_t last,
                                     BestSimilarity& best) {
    std::optional<int> bestScore;
    for (std::size_t list = first; list < last; ++list) {
        if (queryWordList(matcher, list).empty()) continue;
        const std::optional<int> score = wordListScore(matcher, list, best);
        if (score && (!bestScore || *score > *bestScore)) bestScore = score;
    }
    return bestScore;
}

// A word score with the bonus of a row whose compact fields hold the compact
// query (when it is long enough).
inline std::optional<int> withCompactBonus(const SearchQueryMatcher& matcher, const QueryFacts& facts,
                                           const PreparedSearchText& row, std::optional<int> score) {
    if (!score || !facts.compactBonus) return score;
    const bool contained = std::any_of(row.compactFields.begin(), row.compactFields.end(), [&](const auto& field) {
        return field.find(matcher.compactQuery) != std::string::npos;
    });
    if (contained) *score += 40;
    return score;
}

// scoreSearchMatch of a row of rowWords words (row.tokens or their numbers)
// whose compact fields are row.compactFields.
template <typename BestSimilarity>
std::optional<int> scoreRowWords(const SearchQueryMatcher& matcher, const QueryFacts& facts,
                                 const PreparedSearchText& row, std::size_t rowWords, BestSimilarity best) {
    const std::size_t variants = matcher.variants.size();
    const std::size_t lists = queryWordListCount(matcher);
    if (matcher.isIdentifierLike) {
        if (!matcher.compactQuery.empty()) {
            std::optional<int> best;
            for (const std::string& field : row.compactFields) {
                if (field == matcher.compactQuery) return 180;
                if (field.find(matcher.compactQuery) != std::string::npos) best = 160;
            }
            if (best) return best;
        }
        if (!matcher.countryCodeQuery.empty()) {
            for (const std::string& field : row.compactFields) {
                if (field.find(matcher.countryCodeQuery) != std::string::npos) return 160;
            }
        }
        if (matcher.layoutVariants.empty()) return std::nullopt;
        return bestWordListScore(matcher, variants, lists, best);
    }
    if (!facts.hasTokens) return 1;
    if (rowWords == 0) return std::nullopt;
    return withCompactBonus(matcher, facts, row, bestWordListScore(matcher, 0, variants, best));
}

}  // namespace nurv::search_detail
