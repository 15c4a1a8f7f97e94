#include "core/search/list_search_index.h"

#include "core/base/text.h"
#include "core/search/learned_match_index.h"

#include <numeric>

namespace nurv {

std::vector<SearchHitPosition> keptSearchHits(std::vector<SearchHitPosition> hits) {
    int best = 0;
    for (const SearchHitPosition& hit : hits) best = std::max(best, hit.score);
    const int threshold = best >= 120 ? 70 : best >= 70 ? 50 : 0;
    std::erase_if(hits, [&](const SearchHitPosition& hit) { return hit.score < threshold; });
    return hits;
}

std::vector<std::size_t> rankSearchHitPositions(std::vector<SearchHitPosition> hits, std::optional<std::size_t> limit) {
    std::vector<std::size_t> positions;
    if (hits.empty()) return positions;
    hits = keptSearchHits(std::move(hits));
    std::sort(hits.begin(), hits.end(), [](const SearchHitPosition& a, const SearchHitPosition& b) {
        return a.score != b.score ? a.score > b.score : a.position < b.position;
    });
    if (limit && hits.size() > *limit) hits.resize(*limit);
    positions.reserve(hits.size());
    for (const SearchHitPosition& hit : hits) positions.push_back(hit.position);
    return positions;
}

std::vector<std::size_t> searchListEntries(const std::vector<ListSearchEntry>& entries,
                                           const SearchVocabulary& vocabulary, const std::string& kind,
                                           std::string_view query) {
    const SearchQueryMatcher matcher = buildSearchQueryMatcher(query);
    if (!matcher.hasTokens() && !matcher.isIdentifierLike) {
        std::vector<std::size_t> all(entries.size());
        std::iota(all.begin(), all.end(), std::size_t{0});
        return all;
    }
    const std::set<std::string> learned = learnedMatchTargets(*learnedMatchIndex(), matcher, normalizedKey(kind));
    VocabularySearchScorer scorer(matcher, vocabulary);
    std::vector<SearchHitPosition> hits;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::optional<int> score = scorer.score(entries[i].text, vocabulary.rowWords(i));
        if (!score && !entries[i].id.empty() && learned.count(entries[i].id) != 0) score = kLearnedTargetScore;
        if (score) hits.push_back({*score, i});
    }
    return rankSearchHitPositions(std::move(hits));
}

}  // namespace nurv
