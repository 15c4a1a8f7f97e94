/*
 * Runs literal queries through the search functions and compares scores, tokens, concepts and
 * filtered ids with fixed expectations. The scoring table goes through one helper that builds a
 * matcher from the query and prepared text from the fields; the later tests call tokenising,
 * concept lookup, keyboard conversion and edit distance directly. Tables are walked with EXPECT,
 * so one failing row does not hide the rows after it. The last test filters client records, where
 * input order and a limit count as well as the match itself.
 */
#include "core/search/search_query_matcher.h"

#include "shell/search/client_search_filter.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// An empty result means no match, which is not the same as the score 1 that a query without any
// searchable words earns. Both sides are prepared afresh on each call, so table rows share no
// state.
std::optional<int> score(const std::string& query, const std::vector<std::optional<std::string>>& fields) {
    return scoreSearchMatch(buildSearchQueryMatcher(query), prepareSearchText(fields));
}

// A nullopt field stands for a missing value in the row, while a nullopt expectation says that the
// row must not match.
struct ScoreCase {
    std::string query;
    std::vector<std::optional<std::string>> fields;
    std::optional<int> expected;
};

// Scores are compared exactly and not just by rank, so a change of weights that keeps the ranking
// still fails here. For example, "12" earns 180 when it is the whole row and 160 inside "Ремонт
// 12", while the one-letter typo "тормаз" for "тормоз" earns 40.
TEST(SearchQueryMatcherTest, ScoresTable) {
    const std::vector<ScoreCase> cases = {
        {"шины", {"покрышка"}, 90},
        {"шины", {"шина"}, 90},
        {"велос", {"велосипед"}, 110},
        {"тормаз", {"тормоз"}, 40},
        {"ghbdtn", {"привет"}, 100},
        {"+7 999 123", {"Иванов", "+7 (999) 123-45-67"}, 160},
        {"замена цепи", {"поменять цепь"}, 90},
        // The query word continues a row word: 60, and the compact row text
        // does not hold the query.
        {"велосипеды", {"велосипед"}, 90},
        {"каретка", {"карета"}, 90},
        {"педалька", {"педаль"}, 90},
        {"подшипник", {"подшипнек"}, 90},
        // Prefix on a word that has no conceptName.
        {"иван", {"Иванов Пётр"}, 110},
        {"пётр", {"Иванов Петр"}, 140},
        {"ёлка", {"Елка"}, 140},
        {"`krf", {"ёлка"}, 100},
        // A word of more than 8 characters allows two edits.
        {"абрикосовый", {"абрикосавай"}, 40},
        {"абрикос", {"обрикас"}, std::nullopt},
        // Same conceptName, and the row word holds the query.
        {"тормоз", {"тормозок"}, 130},
        {"тормозами", {"тормоз"}, 90},
        // Lengths differ by more than the allowed distance.
        {"лампа", {"лампочками"}, std::nullopt},
        {"лампа", {"лампы"}, 40},
        {"кресло", {"крес"}, 60},
        // Short words match only by equality or conceptName.
        {"ив", {"Иванов"}, std::nullopt},
        {"цеп", {"цепь"}, 130},
        // One unmatched word fails the whole query.
        {"иванов сидоров", {"Иванов Пётр"}, std::nullopt},
        // Stop words and signs alone match every row, empty rows included.
        {"и в на", {"что угодно"}, 1},
        {"и в на", {std::nullopt, std::nullopt}, 1},
        {"!!!", {}, 1},
        {"иван", {std::nullopt}, std::nullopt},
        // A word with a digit matches only an equal word.
        {"колесо 26", {"колесо 260"}, std::nullopt},
        {"колесо 26", {"колесо 26"}, 140},
        {"26", {"колесо 260"}, 160},
        {"12", {"Ремонт 12"}, 160},
        {"12", {"12"}, 180},
        {"12", {"Ремонт"}, std::nullopt},
        {"d12", {"D12"}, 180},
        {"d12", {"в12 рама"}, 100},
        {"id: 42", {"42"}, 180},
        {"№ 42", {"Заказ № 420"}, 160},
        {"Тел. 8 (999) 12", {"8-999-12-34"}, 160},
        // A typed phone's leading 8 finds the stored +7 form, and only a phone.
        {"8 (999) 123", {"Иванов", "+7 (999) 123-45-67"}, 160},
        {"тел. 8 999 12", {"+79991234567"}, 160},
        {"8 999 12", {"89991234567"}, 160},
        {"8 916", {"+7 999 123-45-67"}, std::nullopt},
        {"8 12", {"Заказ 712"}, std::nullopt},
    };
    for (const ScoreCase& c : cases) {
        // Some queries stand in several rows, "12" in three of them, so a failure message is told
        // apart by its expected value as well as by the query.
        EXPECT_EQ(score(c.query, c.fields), c.expected) << c.query;
    }
}

// "A12" and "А12" look alike but start with a Latin and a Cyrillic letter, so neither row is a
// duplicate to remove. A digit alone does not decide: "телефон 12" counts as an identifier and "12
// рама" does not. A label without a number, such as "тел.", is refused.
TEST(SearchQueryMatcherTest, IdentifierQueriesTable) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"id: 42", true},     {"Тел. 8 (999) 12", true},
        {"№ 42", true},       {"A12", true},
        {"А12", false},       {"abc", false},
        {"", false},          {"тел.", false},
        {"телефон 12", true}, {"код-7a", true},
        {"+7 999", true},     {"12 рама", false},
        {"phone#12", true},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(isIdentifierLikeQuery(query), expected) << query;
}

// "для" and the lone "і" after the hyphen must leave no token. A word without a concept of its own
// carries its folded text instead, which is why "елки" stands in both expected lists.
TEST(SearchQueryMatcherTest, TokensFoldCaseYoAndSeparators) {
    const auto tokens = tokenizeSearchText("  Замена ЦЕПИ, для Ёлки/каретка-і ");
    std::vector<std::string> texts;
    std::vector<std::string> concepts;
    for (const auto& token : tokens) {
        texts.push_back(token.text);
        concepts.push_back(token.conceptName);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"замена", "цепи", "елки", "каретка"}));
    EXPECT_EQ(concepts, (std::vector<std::string>{"replace", "chain", "елки", "bottom_bracket"}));
    EXPECT_TRUE(tokenizeSearchText(" \t ").empty());
}

// Words that begin alike must stay apart: "каретка" is a bottom_bracket and "карта" a card. An
// unknown word such as "кот" comes back unchanged, and an empty word stays empty.
TEST(SearchQueryMatcherTest, ConceptsTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"каретка", "bottom_bracket"},
        {"карта", "card"},
        {"камера", "tube"},
        {"велокамера", "tube"},
        {"цепь", "chain"},
        {"bike", "bike"},
        {"bikes", "bike"},
        {"customer", "client"},
        {"мастерская", "employee"},
        {"кот", "кот"},
        {"", ""},
        {"открытый", "active"},
    };
    for (const auto& [word, conceptName] : cases) EXPECT_EQ(searchTokenConcept(word), conceptName) << word;
}

TEST(SearchQueryMatcherTest, CompactAndLayoutForms) {
    EXPECT_EQ(compactSearchText("Тел. +7 (999) 12-34"), "тел79991234");
    EXPECT_EQ(compactSearchText("Ёж"), "еж");
    EXPECT_EQ(convertKeyboardLayout("ghbdtn"), "привет");
    // Conversion goes by key and keeps the case, so a comma typed next to Latin letters becomes
    // the letter "б" and "?" becomes a comma.
    EXPECT_EQ(convertKeyboardLayout("Ghbdtn, vbh?"), "Приветб мир,");
    EXPECT_EQ(convertKeyboardLayout("q~`{}:\"<>/"), "йЁёХЪЖЭБЮ.");
    // Without a Latin letter in the text the same signs stay as typed; compare the comma here with
    // the one that turned into "б" above.
    EXPECT_EQ(convertKeyboardLayout("123 ,./"), "123 ,./");
    // The four escaped bytes are one UTF-8 character that must pass through whole between two
    // converted letters. The escape ends before "w" only because w is not a hex digit; a letter
    // from a to f there would be read as part of it.
    EXPECT_EQ(convertKeyboardLayout("q\xF0\x9F\x98\x80w"), "й\xF0\x9F\x98\x80ц");
}

TEST(SearchQueryMatcherTest, VariantsKeepLayoutListEvenWhenEqual) {
    const SearchQueryMatcher latin = buildSearchQueryMatcher("ghbdtn");
    // Asserted, not just expected, because the next check indexes the second variant, the
    // converted one.
    ASSERT_EQ(latin.variants.size(), 2u);
    EXPECT_EQ(latin.variants[1].front().text, "привет");
    ASSERT_EQ(latin.layoutVariants.size(), 1u);
    // Digits-only conversion leaves the text unchanged: no layout list.
    const SearchQueryMatcher digits = buildSearchQueryMatcher("123");
    EXPECT_TRUE(digits.layoutVariants.empty());
    EXPECT_EQ(digits.variants.size(), 1u);
    // "/" converts to "." and "a" to "ф": the converted word differs.
    const SearchQueryMatcher punctuation = buildSearchQueryMatcher("/ 12a");
    ASSERT_EQ(punctuation.layoutVariants.size(), 1u);
    EXPECT_EQ(punctuation.variants.size(), 2u);
    // A query of stop words still holds one variant, an empty one, so front() has something to
    // return although hasTokens() is false.
    EXPECT_TRUE(buildSearchQueryMatcher("и в").variants.front().empty());
    EXPECT_FALSE(buildSearchQueryMatcher("и в").hasTokens());
}

// Past the bound the result is the bound plus one, not the true distance: "abcdef" and "uvwxyz"
// differ in six letters, yet a bound of 2 gives 3. The same 3 is exact for "kitten" and "sitting"
// under a bound of 3, so a result means something only next to its bound.
TEST(SearchQueryMatcherTest, BoundedEditDistanceStopsAtTheBound) {
    EXPECT_EQ(boundedEditDistance("тормоз", "тормоз", 1), 0);
    EXPECT_EQ(boundedEditDistance("тормаз", "тормоз", 1), 1);
    EXPECT_EQ(boundedEditDistance("kitten", "sitting", 3), 3);
    EXPECT_EQ(boundedEditDistance("abcdef", "uvwxyz", 2), 3);
    EXPECT_EQ(boundedEditDistance("", "abc", 5), 3);
}

TEST(SearchQueryMatcherTest, MatchesBlankQueryAlways) {
    EXPECT_TRUE(matchesSearchQuery("   ", {std::nullopt}));
    EXPECT_TRUE(matchesSearchQuery("цепь", {"Замена цепи"}));
    EXPECT_FALSE(matchesSearchQuery("руль", {"Замена цепи"}));
}

ClientRecord client(std::int64_t id, std::string last, std::string phone) {
    ClientRecord record;
    record.id = id;
    record.last_name = std::move(last);
    record.phone = std::move(phone);
    return record;
}

// Keeps the order of the records, so comparing the ids checks the order along with the selection.
std::vector<std::int64_t> ids(const std::vector<ClientRecord>& clients) {
    std::vector<std::int64_t> out;
    for (const auto& c : clients) out.push_back(c.id);
    return out;
}

TEST(ClientSearchFilterTest, FiltersInOrderAndStopsAtLimit) {
    std::vector<ClientRecord> clients = {client(1, "Иванов", "+7 999 111-22-33"), client(2, "Петров", "89995556677"),
                                         client(3, "Иванова", "")};
    // "вернул" occurs in no other field of the three records, so the hit further down shows that
    // this field is searched; "Горького" does the same for the registration point.
    clients[1].blacklist_reason = "Не вернул велосипед";
    clients[2].registration_point_name = "Парк Горького";
    EXPECT_EQ(ids(filterBySearchQuery(clients, "  ")), (std::vector<std::int64_t>{1, 2, 3}));
    // The limit also applies when the query is empty and nothing is filtered out.
    EXPECT_EQ(ids(filterBySearchQuery(clients, "", 2)), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids(filterBySearchQuery(clients, " иванов ")), (std::vector<std::int64_t>{1, 3}));
    // Both "Иванов" and "Иванова" match, and the limit keeps the one that comes first in the
    // input.
    EXPECT_EQ(ids(filterBySearchQuery(clients, "иванов", 1)), (std::vector<std::int64_t>{1}));
    // The normalised phone finds the stored "8..." form by "+7...".
    EXPECT_EQ(ids(filterBySearchQuery(clients, "+7999555")), (std::vector<std::int64_t>{2}));
    // And the stored "+7..." form by "8...".
    EXPECT_EQ(ids(filterBySearchQuery(clients, "8 (999) 111")), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ids(filterBySearchQuery(clients, "вернул")), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(ids(filterBySearchQuery(clients, "горького")), (std::vector<std::int64_t>{3}));
    EXPECT_TRUE(filterBySearchQuery(clients, "сидоров").empty());
}

}  // namespace
}  // namespace nurv
