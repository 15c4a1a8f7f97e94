#include "core/search/search_vocabulary.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using Fields = std::vector<std::optional<std::string>>;

// Rows that share words, so that one scorer answers several rows from the
// similarities it kept.
const std::vector<Fields> kRows = {
    {"Тормозные колодки 12", "KN-1012", "Запчасти", "Центр"},
    {"Трос тормоза 7", "1007", std::nullopt, "Парк"},
    {"Фляга 7", "KN-1007", "Аксессуары", "Центр"},
    {"Фляга 12", std::nullopt, "Аксессуары", "Парк"},
    {"Покрышка Kenda 26", "KN-2600", "Запчасти", "Центр"},
    {"Иванов Пётр", "+7 (999) 123-45-67"},
    {"велосипед", "D12", "в12 рама"},
    {"подшипнек", "абрикосавай", "лампочками"},
    {std::nullopt, std::nullopt},
    {},
};

// Word queries (prefixes, concepts, typos, digits), layout and identifier
// queries, and queries with no words.
const std::vector<std::string> kQueries = {
    "тормоз",      "фляга 7",
    "тормаз",      "тормозами",
    "колодк",      "фляга 12 центр",
    "подшипник",   "абрикосовый",
    "лампа",       "шины",
    "ghbdtn",      "ak",
    "kn-1007",     "d12",
    "12",          "8 (999) 123",
    "+7 999",      "иван",
    "ив",          "и в на",
    "!!!",         "",
    "зfgxfcnb",    "кенда",
    "kenda",       "rjkjlrb",
    "тел. 12",     "цеп",
    "велосипеды ", "Фляга 7 Парк",
};

// The table's rows prepared, each added to the vocabulary.
std::vector<PreparedSearchText> preparedRows(SearchVocabulary& vocabulary) {
    std::vector<PreparedSearchText> rows;
    for (const Fields& fields : kRows) {
        rows.push_back(prepareSearchText(fields));
        vocabulary.addRow(rows.back().tokens);
    }
    return rows;
}

TEST(SearchVocabularyTest, ScoresEqualThePlainMatchOfEveryRow) {
    SearchVocabulary vocabulary;
    const std::vector<PreparedSearchText> rows = preparedRows(vocabulary);
    int matched = 0;
    for (const std::string& query : kQueries) {
        const SearchQueryMatcher matcher = buildSearchQueryMatcher(query);
        VocabularySearchScorer scorer(matcher, vocabulary);
        // Twice over the rows: the second pass reads what the first kept.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::optional<int> plain = scoreSearchMatch(matcher, rows[i]);
                EXPECT_EQ(scorer.score(rows[i], vocabulary.rowWords(i)), plain) << query << " / row " << i;
                if (plain && pass == 0) ++matched;
            }
        }
    }
    // The table is one of matches as well as misses.
    EXPECT_GT(matched, 40);
}

TEST(SearchVocabularyTest, MarksTheRowsWhoseWordsAnswerAVariantsFirstWord) {
    SearchVocabulary vocabulary;
    const std::vector<PreparedSearchText> rows = preparedRows(vocabulary);
    int marked = 0;
    for (const std::string& query : kQueries) {
        const SearchQueryMatcher matcher = buildSearchQueryMatcher(query);
        const std::vector<char> answering = vocabulary.rowsAnsweringVariants(matcher);
        ASSERT_EQ(answering.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            bool expected = false;
            for (const std::vector<SearchToken>& variant : matcher.variants) {
                for (const SearchToken& word : rows[i].tokens)
                    expected = expected || (!variant.empty() && tokenSimilarity(variant.front(), word) > 0);
            }
            EXPECT_EQ(answering[i] != 0, expected) << query << " / row " << i;
            marked += expected ? 1 : 0;
            // A word query scores no row left unmarked.
            if (matcher.hasTokens() && !matcher.isIdentifierLike && !expected) {
                EXPECT_FALSE(scoreSearchMatch(matcher, rows[i])) << query << " / row " << i;
            }
        }
    }
    EXPECT_GT(marked, 25);
}

std::vector<std::uint32_t> numbers(std::span<const std::uint32_t> words) {
    return std::vector<std::uint32_t>(words.begin(), words.end());
}

TEST(SearchVocabularyTest, NumbersEachDistinctWordOnce) {
    SearchVocabulary vocabulary;
    vocabulary.addRow(tokenizeSearchText("Фляга 7 фляга"));
    vocabulary.addRow({});
    vocabulary.addRow(tokenizeSearchText("Трос 7 тормоза"));
    ASSERT_EQ(vocabulary.rowCount(), 3U);
    EXPECT_EQ(numbers(vocabulary.rowWords(0)), (std::vector<std::uint32_t>{0, 1, 0}));
    EXPECT_TRUE(vocabulary.rowWords(1).empty());
    EXPECT_EQ(numbers(vocabulary.rowWords(2)), (std::vector<std::uint32_t>{2, 1, 3}));
    ASSERT_EQ(vocabulary.words().size(), 4U);
    EXPECT_EQ(vocabulary.words()[0].text, "фляга");
    EXPECT_EQ(vocabulary.words()[3].conceptName, "brake");
}

}  // namespace
}  // namespace nurv
