/*
 * Checks the parts search: how an index is built, when a query counts as an article, and which
 * parts come back in which order. Indexes are built from small in-memory lists, and results are
 * compared as ordered ids, so ranking is tested along with membership. A slow reference search
 * scores each part on its own, and the index must agree with it for a table of queries. The last
 * test publishes learned matches through a shared notifier and has to clear them again, because
 * searches read that shared state.
 */
#include "cache/goods/goods_search.h"

#include "cache/goods/part_categories.h"

#include "core/search/catalog_search_learning.h"
#include "core/search/learned_search_matches_notifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nurv {
namespace {

PartStockRecord part(std::int64_t id, const std::string& name, const std::string& sku = "",
                     const std::string& category = "") {
    PartStockRecord p;
    p.id = id;
    p.name = name;
    p.sku = sku;
    p.category = category;
    return p;
}

// Keeps the order of the results, so a comparison with a literal vector checks ranking as well as
// membership. Pointers are dereferenced unchecked, so a result list must not hold nulls.
std::vector<std::int64_t> ids(const std::vector<const PartStockRecord*>& parts) {
    std::vector<std::int64_t> out;
    for (const PartStockRecord* p : parts) out.push_back(p->id);
    return out;
}

TEST(GoodsSearchIndex, EntriesAndArticlesInListOrder) {
    // The callback supplies further searchable fields for a part. A nullopt among them has to be
    // accepted, as does the empty category these parts carry.
    const GoodsSearchIndex index = buildGoodsSearchIndex(
        {part(1, "Тросик", "AB-12"), part(2, "Рубашка", "ab 12"), part(3, "Цепь")}, [](const PartStockRecord& p) {
            return std::vector<std::optional<std::string>>{p.category, std::nullopt};
        });
    ASSERT_EQ(index.entries.size(), 3U);
    EXPECT_EQ(index.entries[0].compactArticle, "ab12");
    EXPECT_EQ(index.entries[2].key, "part-name:цепь");
    ASSERT_EQ(index.byArticle.count("ab12"), 1U);
    // The map holds positions in entries, not part ids: parts 1 and 2 sit at 0 and 1. "AB-12" and
    // "ab 12" share one key because compacting drops case, hyphens and spaces.
    EXPECT_EQ(index.byArticle.at("ab12"), (std::vector<std::size_t>{0, 1}));
    // The third part has no article. Filing it under an empty key would make it look like an exact
    // match for a query whose article compacts to nothing.
    EXPECT_EQ(index.byArticle.count(""), 0U);
    // The vocabulary's row i holds entry i's words; the first two entries
    // share the words "ab" and "12".
    ASSERT_EQ(index.vocabulary.rowCount(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        // A row stores numbers that point into words(), in the order of the entry's tokens, so the
        // text has to be looked up through them.
        const std::span<const std::uint32_t> words = index.vocabulary.rowWords(i);
        ASSERT_EQ(words.size(), index.entries[i].text.tokens.size());
        for (std::size_t w = 0; w < words.size(); ++w)
            EXPECT_EQ(index.vocabulary.words()[words[w]].text, index.entries[i].text.tokens[w].text);
    }
    // Compares numbers rather than text: a word that occurs in two entries must be stored once and
    // shared, not added again for the second entry.
    EXPECT_EQ(index.vocabulary.rowWords(0)[1], index.vocabulary.rowWords(1)[1]);
}

TEST(GoodsSearch, ArticleQueries) {
    // Without a prefix, length and digits decide: "12" is too short, "123" is enough, and "цепь"
    // has no digits. After a prefix one digit will do, as in "Артикул. 7". "артемида" begins with
    // the letters of "арт" but is an ordinary word, so the prefix must not be recognised inside
    // it.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"sku: AB12", true},  {"ab12", true},         {"12", false},   {"123", true},       {"арт 12-345", true},
        {"Артикул. 7", true}, {"код товара 5", true}, {"цепь", false}, {"артемида", false},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(isArticleQuery(query), expected) << query;
    // Stripping removes the prefix with its separator and leaves the rest as typed, hyphen and
    // capitals included. Compacting is a separate step.
    EXPECT_EQ(stripArticlePrefix("арт 12-345"), "12-345");
    EXPECT_EQ(stripArticlePrefix("SKU:AB12"), "AB12");
    EXPECT_TRUE(looksLikeArticle("12345"));
    EXPECT_FALSE(looksLikeArticle("12"));
    EXPECT_FALSE(looksLikeArticle("abc"));
}

TEST(GoodsSearch, AnExactArticleReturnsItsPartsAlone) {
    // Parts 2 and 4 both compact to "12345" and are exact. Part 1 has the number only in its name,
    // and part 3 has the longer article "123456", so both must stay out once an exact article
    // exists.
    const GoodsSearchIndex index = buildGoodsSearchIndex({part(1, "Цепь 12345", "99"), part(2, "Тросик", "12-345"),
                                                          part(3, "Рубашка", "123456"), part(4, "Втулка", "12345")});
    EXPECT_EQ(ids(searchGoods(index, "арт 12-345")), (std::vector<std::int64_t>{2, 4}));
    EXPECT_EQ(ids(searchGoods(index, "12345")), (std::vector<std::int64_t>{2, 4}));
    // The limit also applies to exact article hits, which keep list order, so the earlier part 2
    // wins.
    EXPECT_EQ(ids(searchGoods(index, "12345", 1)), (std::vector<std::int64_t>{2}));
    // No exact article: the contained article scores 210, the name hit less.
    const GoodsSearchIndex other = buildGoodsSearchIndex({part(1, "Тросик"), part(2, "Рубашка", "X-123456")});
    EXPECT_EQ(ids(searchGoods(other, "арт 12345")), (std::vector<std::int64_t>{2}));
}

TEST(GoodsSearch, EmptyQueriesLimitsThresholdsAndTies) {
    const GoodsSearchIndex index =
        buildGoodsSearchIndex({part(1, "Цепь KMC"), part(2, "Тормозные колодки"), part(3, "Цепь Shimano")});
    EXPECT_EQ(ids(searchGoods(index, "")), (std::vector<std::int64_t>{1, 2, 3}));
    // A query of separators alone has nothing left to search for and acts like an empty one: it
    // lists all parts in index order instead of finding none.
    EXPECT_EQ(ids(searchGoods(index, " - ")), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(ids(searchGoods(index, "", 2)), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(searchGoods(index, "цепь", 0).empty());
    EXPECT_TRUE(searchGoods(index, "", -1).empty());
    EXPECT_EQ(ids(searchGoods(index, "цепь")), (std::vector<std::int64_t>{1, 3}));  // a tie keeps index order
    EXPECT_EQ(ids(searchGoods(index, "цепь", 1)), (std::vector<std::int64_t>{1}));

    // Each hit is a score and a position. With a best score of 120 the cut-off is 70: position 3
    // stays at exactly 70, while 69 and 30 are dropped.
    const std::vector<ScoredGoodsHit> strong = {{30, 0}, {120, 1}, {69, 2}, {70, 3}};
    EXPECT_EQ(rankScoredGoods(std::nullopt, strong), (std::vector<std::size_t>{1, 3}));
    // With a best score of only 69 nothing is cut off, so a weak search still shows what it has.
    // The two hits at 30 keep their position order, 0 before 2.
    const std::vector<ScoredGoodsHit> weak = {{30, 0}, {69, 1}, {30, 2}};
    EXPECT_EQ(rankScoredGoods(std::nullopt, weak), (std::vector<std::size_t>{1, 0, 2}));
    // A best score of 119, one below the strong case, lowers the cut-off to 50: the hit at 50
    // stays and the one at 49 goes.
    const std::vector<ScoredGoodsHit> middle = {{49, 0}, {119, 1}, {50, 2}};
    EXPECT_EQ(rankScoredGoods(std::nullopt, middle), (std::vector<std::size_t>{1, 2}));
    // The limit is applied after sorting, so one result means the best score, 119 at position 1,
    // and not the first hit in the list.
    EXPECT_EQ(rankScoredGoods(1, middle), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(rankScoredGoods(std::nullopt, {}).empty());
}

// Each part scored plainly: its article compared, its whole prepared text
// scored by the matcher, then ranked as the list ranks.
std::vector<std::int64_t> plainSearch(const std::vector<PartStockRecord>& parts, const std::string& query) {
    const std::string stripped = stripArticlePrefix(query);
    const std::string compact = compactArticleKey(stripped);
    // Tests the query before stripping, because the prefix itself can make it an article query, as
    // in "Артикул. 7".
    const bool article = isArticleQuery(query);
    const SearchQueryMatcher matcher = buildSearchQueryMatcher(stripped);
    std::vector<std::int64_t> found;
    // One equal article ends the search with equal articles only. For "kn-1012" part 1 is returned
    // alone, although part 10 has "KN-1012-L". With no equal article the code goes on to scoring.
    if (article && !compact.empty()) {
        for (const PartStockRecord& p : parts)
            if (compactArticleKey(p.sku) == compact) found.push_back(p.id);
        if (!found.empty()) return found;
    }
    std::vector<ScoredGoodsHit> hits;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string own = compactArticleKey(parts[i].sku);
        std::optional<int> score;
        // The check for an empty compact query is needed because find() locates an empty string in
        // any text, which would give an article score to each part that has an article.
        if (!compact.empty() && !own.empty() && own.find(compact) != std::string::npos)
            score = own == compact ? kExactArticleScore : kContainedArticleScore;
        // An article query is scored against the text only when the matcher holds layout variants,
        // since it may then be words typed in the other keyboard layout.
        if (!(article && matcher.layoutVariants.empty())) {
            const std::optional<int> text =
                scoreSearchMatch(matcher, prepareSearchText({parts[i].name, parts[i].sku, parts[i].category}));
            // The higher of the article and text scores counts. A part that gets neither is no hit
            // at all, rather than a hit scoring zero.
            if (text && (!score || *text > *score)) score = text;
        }
        if (score) hits.push_back({*score, i});
    }
    for (std::size_t i : rankScoredGoods(std::nullopt, hits)) found.push_back(parts[i].id);
    return found;
}

TEST(GoodsSearch, FindsWhatScoringEveryPartFinds) {
    const std::vector<PartStockRecord> parts = {
        part(1, "Цепь KMC 12", "KN-1012", "Запчасти"),
        part(2, "Трос тормоза 7", "1007"),
        part(3, "Тормозные колодки 12", "KN-1007", "Запчасти"),
        part(4, "Покрышка Kenda 26", "KN-2600"),
        part(5, "Фляга 7", "", "Аксессуары"),
        part(6, "Цепь Shimano", "CN-HG40", "Запчасти"),
        part(7, "Камера 26", "26-1.95", "Запчасти"),
        part(8, "Грипсы Author", "GR-7"),
        part(9, "Педали", "", ""),
        part(10, "Тормозная ручка", "KN-1012-L"),
    };
    // The category has to be passed here because plainSearch scores name, article and category;
    // with different fields the two searches could not be compared.
    const GoodsSearchIndex index = buildGoodsSearchIndex(
        parts, [](const PartStockRecord& p) { return std::vector<std::optional<std::string>>{p.category}; });
    // Letters, prefixes, concepts, typos, the other keyboard layout, several
    // words, numbers, articles, stop words and a category.
    const std::vector<std::string> queries = {
        "ц",        "це",         "цеп",     "цепь kmc", "тормоз",  "тормаз", "шины", "кенда",  "rfvthf",
        "wtgm",     "фляга 7",    "26",      "12",       "kn-1012", "1007",   "hg40", "арт 26", "и в на",
        "запчасти", "колодки 12", "грипсыы", "author",   "педаль",  "ручк",   "zzz",  "7",
    };
    // Counts queries with results, so that the comparison can't pass merely because both sides
    // return nothing. More than 18 of the 26 queries must find a part.
    int found = 0;
    for (const std::string& query : queries) {
        const std::vector<std::int64_t> plain = plainSearch(parts, query);
        EXPECT_EQ(ids(searchGoods(index, query)), plain) << query;
        // Unranked, the same parts in the list's order (the ids follow it).
        std::vector<std::int64_t> listed;
        for (const std::size_t at : searchGoodsPositionsInListOrder(index, query)) listed.push_back(parts[at].id);
        std::vector<std::int64_t> inListOrder = plain;
        // Sorting by id gives list order only because the ids rise along the table, so a part
        // added there needs a higher id than the one before it.
        std::sort(inListOrder.begin(), inListOrder.end());
        EXPECT_EQ(listed, inListOrder) << query;
        found += plain.empty() ? 0 : 1;
    }
    // The table holds hits as well as misses.
    EXPECT_GT(found, 18);
}

TEST(GoodsSearch, ALearnedAliasFindsItsPartButNotForAnArticleQuery) {
    PartStockRecord grips = part(1, "Грипсы Author", "GR-7");
    grips.local_ref = "9a9a9a9a-0000-4000-8000-000000000001";
    // The index is built before any match is published, so the search must read the learned
    // matches at query time for the alias to work.
    const GoodsSearchIndex index = buildGoodsSearchIndex({part(2, "Цепь"), grips});
    auto matches = std::make_shared<std::vector<LearnedSearchMatch>>();
    LearnedSearchMatch learned;
    learned.id = "m1";
    learned.catalogType = "part";
    learned.query = "ручки руля";
    learned.targetKey = "9a9a9a9a-0000-4000-8000-000000000001";
    learned.isActive = true;
    matches->push_back(learned);
    // Reuses the same record, so the second match keeps the type, target and active flag of the
    // first and differs only in id and query.
    learned.id = "m2";
    learned.query = "zz99";
    matches->push_back(learned);
    learnedSearchMatchesNotifier().set(std::move(matches));
    EXPECT_EQ(ids(searchGoods(index, "ручки руля")), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(searchGoods(index, "zz99").empty()) << "an article query takes no aliases";
    // Clears the shared state, which would otherwise leak into later tests in the process. The
    // search after it also proves that the alias alone had found the part.
    learnedSearchMatchesNotifier().set(nullptr);
    EXPECT_TRUE(searchGoods(index, "ручки руля").empty());
}

}  // namespace
}  // namespace nurv
