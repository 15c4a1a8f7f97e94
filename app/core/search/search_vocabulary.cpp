#include "core/search/search_vocabulary.h"

namespace nurv {

void SearchVocabulary::addRow(const std::vector<SearchToken>& tokens) {
    for (const SearchToken& token : tokens) {
        // A token's concept, length and digit flag follow from its text, so
        // one word stands for every token of that text.
        const auto [at, added] = numbers_.try_emplace(token.text, static_cast<std::uint32_t>(words_.size()));
        if (added) words_.push_back(token);
        rowWords_.push_back(at->second);
    }
    rowStarts_.push_back(rowWords_.size());
}

std::span<const std::uint32_t> SearchVocabulary::rowWords(std::size_t row) const {
    return std::span<const std::uint32_t>(rowWords_).subspan(rowStarts_[row], rowStarts_[row + 1] - rowStarts_[row]);
}

VocabularySearchScorer::VocabularySearchScorer(const SearchQueryMatcher& matcher, const SearchVocabulary& vocabulary)
    : matcher_(matcher), vocabulary_(vocabulary), facts_(search_detail::queryFacts(matcher)) {
    std::size_t wordSlots = 0;
    for (std::size_t list = 0; list < search_detail::queryWordListCount(matcher); ++list) {
        firstSlots_.push_back(wordSlots);
        wordSlots += search_detail::queryWordList(matcher, list).size();
    }
    similarities_.assign(wordSlots * vocabulary.words().size(), -1);
}

std::optional<int> VocabularySearchScorer::score(const PreparedSearchText& row,
                                                 std::span<const std::uint32_t> numbers) {
    const std::vector<SearchToken>& words = vocabulary_.words();
    return search_detail::scoreRowWords(matcher_, facts_, row, numbers.size(), [&](std::size_t list, std::size_t q) {
        std::int8_t* known = similarities_.data() + (firstSlots_[list] + q) * words.size();
        const SearchToken* query = nullptr;
        int best = 0;
        for (const std::uint32_t number : numbers) {
            int similarity = known[number];
            if (similarity < 0) {
                if (query == nullptr) query = &search_detail::queryWordList(matcher_, list)[q];
                similarity = tokenSimilarity(*query, words[number]);
                known[number] = static_cast<std::int8_t>(similarity);
            }
            best = std::max(best, similarity);
            if (best == 100) break;
        }
        return best;
    });
}

}  // namespace nurv
