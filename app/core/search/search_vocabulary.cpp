/*
 * Gives every distinct word a number, stores rows as lists of those numbers, and scores rows for
 * one query through a cache indexed by word number. Rows are added first; a query can then narrow
 * them to candidates by its variants' first words, and the scorer rates a row from its numbers.
 * The scorer sizes its cache from the word count when it is built, so the vocabulary must not gain
 * words while a scorer is in use. Scoring writes to that cache, so one scorer can't serve several
 * threads at once.
 */
#include "core/search/search_vocabulary.h"

#include <algorithm>

namespace nurv {

void SearchVocabulary::addRow(const std::vector<SearchToken>& tokens) {
    // Read before the closing push to rowStarts_, so the first row gets 0.
    const auto row = static_cast<std::uint32_t>(rowCount());
    for (const SearchToken& token : tokens) {
        // A token's concept, length and digit flag follow from its text, so
        // one word stands for every token of that text.
        const auto number = static_cast<std::uint32_t>(words_.size());
        // `number` takes effect only if the text is new. words_ and wordRows_ grow together, so
        // one number indexes both.
        const auto [at, added] = numbers_.try_emplace(token.text, number);
        if (added) {
            words_.push_back(token);
            conceptWords_[token.conceptName].push_back(number);
            if (!token.hasDigit) wordsWithoutDigits_.push_back(number);
            wordRows_.emplace_back();
        }
        rowWords_.push_back(at->second);
        std::vector<std::uint32_t>& rows = wordRows_[at->second];
        // Rows arrive in ascending order, so looking at the last entry is enough to drop a word
        // repeated within a row. rowWords_ still keeps each repeat.
        if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    // Rows of 3 and 2 tokens leave 0, 3, 5 here; a row without tokens repeats the last offset and
    // reads back as an empty span.
    rowStarts_.push_back(rowWords_.size());
}

void SearchVocabulary::markRowsAnswering(const SearchToken& query, std::vector<char>& rows) const {
    const auto mark = [&](std::uint32_t word) {
        for (const std::uint32_t row : wordRows_[word]) rows[row] = 1;
    };
    if (const auto same = numbers_.find(query.text); same != numbers_.end()) mark(same->second);
    if (const auto same = conceptWords_.find(query.conceptName); same != conceptWords_.end()) {
        for (const std::uint32_t word : same->second) mark(word);
    }
    if (query.hasDigit) return;
    // This can reach words already marked by text or concept; marking only sets 1, so repeats
    // change nothing.
    for (const std::uint32_t word : wordsWithoutDigits_) {
        if (tokenSimilarity(query, words_[word]) > 0) mark(word);
    }
}

std::vector<char> SearchVocabulary::rowsAnsweringVariants(const SearchQueryMatcher& matcher) const {
    std::vector<char> rows(rowCount(), 0);
    for (const std::vector<SearchToken>& variant : matcher.variants) {
        if (!variant.empty()) markRowsAnswering(variant.front(), rows);
    }
    return rows;
}

std::span<const std::uint32_t> SearchVocabulary::rowWords(std::size_t row) const {
    return std::span<const std::uint32_t>(rowWords_).subspan(rowStarts_[row], rowStarts_[row + 1] - rowStarts_[row]);
}

VocabularySearchScorer::VocabularySearchScorer(const SearchQueryMatcher& matcher, const SearchVocabulary& vocabulary)
    : matcher_(matcher), vocabulary_(vocabulary), facts_(search_detail::queryFacts(matcher)) {
    std::size_t wordSlots = 0;
    for (std::size_t list = 0; list < search_detail::queryWordListCount(matcher); ++list) {
        // Lists of 2 and 3 words start at slots 0 and 2, and the cache then holds 5 slots, each
        // with an entry per distinct word.
        firstSlots_.push_back(wordSlots);
        wordSlots += search_detail::queryWordList(matcher, list).size();
    }
    // Similarities run from 0 to 100, so they fit in eight bits and -1 is free to mean unknown.
    similarities_.assign(wordSlots * vocabulary.words().size(), -1);
    // With one word per variant a variant's score is that word's best
    // similarity, so the best variant's is the best over variants and words.
    bool anyWord = false;
    oneWordVariants_ = !matcher.isIdentifierLike;
    for (const std::vector<SearchToken>& variant : matcher.variants) {
        oneWordVariants_ = oneWordVariants_ && variant.size() <= 1;
        anyWord = anyWord || !variant.empty();
    }
    // If all variants are empty there is no word to take a best from, so such a query goes the
    // general way.
    oneWordVariants_ = oneWordVariants_ && anyWord;
    if (oneWordVariants_) bestOverVariants_.assign(vocabulary.words().size(), -1);
}

std::optional<int> VocabularySearchScorer::score(const PreparedSearchText& row,
                                                 std::span<const std::uint32_t> numbers) {
    const std::vector<SearchToken>& words = vocabulary_.words();
    if (oneWordVariants_) {
        if (numbers.empty()) return std::nullopt;
        int best = 0;
        for (const std::uint32_t number : numbers) {
            int similarity = bestOverVariants_[number];
            if (similarity < 0) {
                similarity = 0;
                for (const std::vector<SearchToken>& variant : matcher_.variants) {
                    if (!variant.empty())
                        similarity = std::max(similarity, tokenSimilarity(variant.front(), words[number]));
                }
                bestOverVariants_[number] = static_cast<std::int8_t>(similarity);
            }
            best = std::max(best, similarity);
            // No similarity exceeds 100, so the remaining words can't raise the result.
            if (best == 100) break;
        }
        if (best == 0) return std::nullopt;
        return search_detail::withCompactBonus(matcher_, facts_, row, best);
    }
    return search_detail::scoreRowWords(matcher_, facts_, row, numbers.size(), [&](std::size_t list, std::size_t q) {
        // The part of the cache that belongs to this query word, indexed by word number.
        std::int8_t* known = similarities_.data() + (firstSlots_[list] + q) * words.size();
        const SearchToken* query = nullptr;
        int best = 0;
        for (const std::uint32_t number : numbers) {
            int similarity = known[number];
            if (similarity < 0) {
                // Fetched on the first unknown similarity only; a row whose words are all cached
                // never needs it.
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
