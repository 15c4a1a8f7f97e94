#pragma once
// The distinct words of a list's prepared texts, with each row's words as
// numbers into them, and one query's scorer over such rows: a query word is
// compared with each distinct word once per keystroke, not with every row's
// copy of it (a list of goods repeats its names, categories and points).

#include "core/search/search_match_score.h"
#include "core/search/search_query_matcher.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

class SearchVocabulary {
public:
    // Numbers the row's words in token order, adding the new ones; rows are
    // numbered from 0 in the order added. Their numbers lie in one array, so
    // a search over every row reads them in a row.
    void addRow(const std::vector<SearchToken>& tokens);
    std::span<const std::uint32_t> rowWords(std::size_t row) const;
    std::size_t rowCount() const { return rowStarts_.size() - 1; }
    const std::vector<SearchToken>& words() const { return words_; }
    // Marks (1) the rows holding a word that answers the first word of one
    // of the matcher's variants: with a query that has words and is not
    // identifier-like, no other row can score. A word answers when its
    // tokenSimilarity is above 0: same text or concept, or (neither with a
    // digit) a prefix or small edit, so words with digits are found by text
    // and concept alone.
    std::vector<char> rowsAnsweringVariants(const SearchQueryMatcher& matcher) const;

private:
    void markRowsAnswering(const SearchToken& query, std::vector<char>& rows) const;

    std::vector<SearchToken> words_;
    std::unordered_map<std::string, std::uint32_t> numbers_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> conceptWords_;
    std::vector<std::uint32_t> wordsWithoutDigits_;
    // Each word's rows, ascending, each once.
    std::vector<std::vector<std::uint32_t>> wordRows_;
    std::vector<std::uint32_t> rowWords_;
    std::vector<std::size_t> rowStarts_{0};
};

// One query against rows whose words a vocabulary numbered: the score equals
// scoreSearchMatch of the row; each query word's similarity to a distinct
// word is worked out on its first need and kept. The matcher and the
// vocabulary outlive the scorer.
class VocabularySearchScorer {
public:
    VocabularySearchScorer(const SearchQueryMatcher& matcher, const SearchVocabulary& vocabulary);
    // `numbers` are the vocabulary's numbers of row.tokens.
    std::optional<int> score(const PreparedSearchText& row, std::span<const std::uint32_t> numbers);

private:
    const SearchQueryMatcher& matcher_;
    const SearchVocabulary& vocabulary_;
    search_detail::QueryFacts facts_;
    // The first slot of each query word list; a query word's slot is its
    // list's first slot and its place in the list.
    std::vector<std::size_t> firstSlots_;
    // slot * words + word: the similarity, or -1 while not worked out.
    std::vector<std::int8_t> similarities_;
    // A query of words whose variants are one word each (most keystrokes):
    // a row scores its best word's best similarity over the variants, kept
    // per word (-1 while not worked out).
    bool oneWordVariants_ = false;
    std::vector<std::int8_t> bestOverVariants_;
};

}  // namespace nurv
