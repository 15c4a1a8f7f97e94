/*
 * Pins down local list search from raw scores to the client list's status line. Hits are ranked
 * and cut by score, learned matches add rows that the text alone would miss, and prepared texts
 * are kept in a bounded cache. The client filter sits on top and reuses its index for as long as
 * it is handed the same list. Learned matches live in a shared notifier that outlasts a test, so
 * the fixture that publishes them also empties it.
 */
#include "core/search/list_search_index.h"

#include "core/search/learned_match_index.h"
#include "core/search/learned_search_matches_notifier.h"
#include "shell/lists/catalog_list_search_fields.h"
#include "shell/lists/shell_client_list_filter.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Scores stand in input order; expected holds the input positions that survive the cut, best
// first.
struct RankCase {
    std::vector<int> scores;
    std::optional<std::size_t> limit;
    std::vector<std::size_t> expected;
};

TEST(RankSearchHitsTest, ThresholdsTable) {
    // The cut depends on the best score. With a best of 120 or more, hits under 70 go: 160, 70, 69
    // keeps the first two. With a best under 70 even weak hits stay: 69, 1, 20 comes back as
    // positions 0, 2, 1. Equal scores keep their input order, and a limit takes the front of the
    // ranked result.
    const std::vector<RankCase> cases = {
        {{}, std::nullopt, {}},
        // The best from 70 to 119 keeps hits from 50 on.
        {{60, 100}, std::nullopt, {1, 0}},
        {{40, 100}, std::nullopt, {1}},
        {{60, 40}, std::nullopt, {0, 1}},
        {{40, 60}, std::nullopt, {1, 0}},
        {{90, 90, 90}, std::nullopt, {0, 1, 2}},
        {{160, 70, 69}, std::nullopt, {0, 1}},
        {{119, 50, 49}, std::nullopt, {0, 1}},
        {{120, 69}, std::nullopt, {0}},
        {{69, 1, 20}, std::nullopt, {0, 2, 1}},
        {{100, 100, 100}, 2, {0, 1}},
    };
    for (const RankCase& c : cases) {
        std::vector<SearchHit<std::size_t>> hits;
        // The position is passed as the first and the last member, so the ranked output can be
        // compared directly with input positions.
        for (std::size_t i = 0; i < c.scores.size(); ++i) hits.push_back({i, c.scores[i], i});
        EXPECT_EQ(rankSearchHits(hits, c.limit), c.expected) << ::testing::PrintToString(c.scores);
    }
}

struct Row {
    std::string name;
    std::string id;
    bool operator==(const Row&) const = default;
};

// The name is the one searchable field. The id is what a learned match's target is compared with,
// and the kind picks which learned matches apply to the index.
ListSearchIndex<Row> rowsIndex(std::vector<Row> rows, const std::string& kind = "service") {
    return ListSearchIndex<Row>(
        std::move(rows), [](const Row& row) { return std::vector<std::optional<std::string>>{row.name}; }, kind,
        [](const Row& row) { return row.id; });
}

std::vector<std::string> names(const std::vector<const Row*>& rows) {
    std::vector<std::string> out;
    for (const Row* row : rows) out.push_back(row->name);
    return out;
}

class ListSearchIndexTest : public ::testing::Test {
protected:
    // Without this, matches published by one test would add hits to the searches of the next.
    void TearDown() override { publish({}); }
    static void publish(std::vector<LearnedSearchMatch> matches) {
        // Every call makes a new list object, so publishing equal contents again still counts as a
        // new list.
        learnedSearchMatchesNotifier().set(std::make_shared<const std::vector<LearnedSearchMatch>>(std::move(matches)));
    }
    static LearnedSearchMatch learned(const std::string& kind, const std::string& query, const std::string& target,
                                      bool active = true) {
        LearnedSearchMatch match;
        match.catalogType = kind;
        match.query = query;
        match.targetKey = target;
        match.isActive = active;
        return match;
    }
};

TEST_F(ListSearchIndexTest, StrongMatchesPushFuzzyOnesOut) {
    const auto index = rowsIndex({{"Тормоз", "a"}, {"Тормаз", "b"}, {"Замена троса", "c"}});
    // "Тормаз" is one letter away from the query, but the exact "Тормоз" pushes it out. The next
    // query, "тормэз", is one letter away from both, so neither is strong enough to remove the
    // other.
    EXPECT_EQ(names(searchListIndex(index, "тормоз")), (std::vector<std::string>{"Тормоз"}));
    EXPECT_EQ(names(searchListIndex(index, "тормэз")), (std::vector<std::string>{"Тормоз", "Тормаз"}));
    // No tokens and not identifier-like: every row in list order.
    EXPECT_EQ(names(searchListIndex(index, " и в ")), (std::vector<std::string>{"Тормоз", "Тормаз", "Замена троса"}));
    EXPECT_EQ(names(searchListIndex(index, "")).size(), 3u);
}

TEST_F(ListSearchIndexTest, LearnedTargetsScoreTwentyAfterRealMatches) {
    // The first match has padding in its kind and target and a capital in its kind, yet must still
    // reach row "c". The inactive one would add row "b" and the one for parts row "a", so either
    // of them showing up means a filter was lost.
    publish({learned(" Service ", "восьмерка", " c "), learned("service", "восьмерка", "b", false),
             learned("part", "восьмерка", "a")});
    const auto index = rowsIndex({{"Тормоз", "a"}, {"Правка колеса", "b"}, {"Замена троса", "c"}, {"Восьмерка", ""}});
    // Only an active match of the index's kind counts.
    EXPECT_EQ(names(searchListIndex(index, "восьмерки")), (std::vector<std::string>{"Восьмерка", "Замена троса"}));
    // Typed exactly, the name is a strong match, and the low-scored learned hit on row "c" drops
    // out. With the other ending, "восьмерки", the learned row stayed behind the real one.
    EXPECT_EQ(names(searchListIndex(index, "восьмерка")), (std::vector<std::string>{"Восьмерка"}));
    // A kind without learning (clients) gets no learned hits.
    const auto clients = rowsIndex({{"Замена троса", "c"}}, "");
    EXPECT_TRUE(searchListIndex(clients, "восьмерка").empty());
}

TEST_F(ListSearchIndexTest, LearnedIndexIsRebuiltOnlyForANewList) {
    publish({learned("service", "руль", "x")});
    const auto first = learnedMatchIndex();
    EXPECT_EQ(learnedMatchIndex(), first);
    // Same contents, new list: the rebuild is decided by which list is published, not by comparing
    // its matches.
    publish({learned("service", "руль", "x")});
    EXPECT_NE(learnedMatchIndex(), first);
    EXPECT_EQ(learnedMatchIndex()->targetsByKind.at("service").count("x"), 1u);
}

TEST(PreparedTextCacheTest, KeepsTheFiveHundredTwelveMostRecent) {
    PreparedTextCache cache;
    for (int i = 0; i < 512; ++i) cache.prepared("value " + std::to_string(i));
    // The 512 values above fill the cache with "value 0" as the oldest. Reading it again makes
    // "value 1" the oldest, so adding "value 512" evicts that one and the size stays at 512.
    cache.prepared("value 0");  // now the most recent
    cache.prepared("value 512");
    EXPECT_EQ(cache.size(), 512u);
    EXPECT_TRUE(cache.contains("value 0"));
    EXPECT_FALSE(cache.contains("value 1"));
    const std::vector<std::optional<std::string>> fields = {"Замена цепи", std::nullopt, "", "Парк №1"};
    // Going through the cache must give the same tokens and compact fields as preparing the row
    // directly, also when fields are null or empty.
    const PreparedSearchText row = cache.preparedRow(fields);
    const PreparedSearchText plain = prepareSearchText(fields);
    ASSERT_EQ(row.tokens.size(), plain.tokens.size());
    for (std::size_t i = 0; i < row.tokens.size(); ++i) EXPECT_EQ(row.tokens[i].text, plain.tokens[i].text);
    EXPECT_EQ(row.compactFields, plain.compactFields);
}

TEST(CatalogListSearchFieldsTest, ServiceLabelsAndIds) {
    ServiceRecord service;
    service.name = "  Замена  Ёлки ";
    service.category = "  ";
    service.price = Money::fromKopecks(149960);
    EXPECT_EQ(categoryLabelOrNone(service), "Без категории");
    // With no local_ref the id is built from the name: trimmed, inner spaces collapsed,
    // lower-cased and "ё" turned into "е". Once local_ref is set, its trimmed value is used
    // instead.
    EXPECT_EQ(serviceEntryId(service), "service-name:замена елки");
    service.local_ref = " srv-1 ";
    EXPECT_EQ(serviceEntryId(service), "srv-1");
    // 149960 kopecks are 1499.60 roubles, and the searchable price is rounded to whole roubles.
    EXPECT_EQ(serviceCatalogSearchFields(service).back(), std::optional<std::string>("1500"));
    EXPECT_EQ(servicePickerSearchFields(service)[1], std::optional<std::string>(""));
}

ClientRecord client(std::int64_t id, std::string last) {
    ClientRecord record;
    record.id = id;
    record.last_name = std::move(last);
    return record;
}

TEST(ShellClientListFilterTest, StatusLinesAndIndexReuse) {
    ShellClientListFilter filter;
    auto clients = std::make_shared<const std::vector<ClientRecord>>(
        std::vector<ClientRecord>{client(1, "Иванов"), client(2, "Петров"), client(3, "Иванова")});
    const auto all = filter.filterShellClientList("  ", clients);
    EXPECT_EQ(all.shown.size(), 3u);
    EXPECT_EQ(all.statusMessage, "Показаны все клиенты");
    // A blank query returns the whole list before any index is built.
    EXPECT_EQ(filter.buildCount(), 0);

    const auto found = filter.filterShellClientList("иванов", clients);
    ASSERT_EQ(found.shown.size(), 2u);
    EXPECT_EQ(found.shown[0]->id, 1);
    EXPECT_EQ(found.statusMessage, "Клиенты найдены локально: 2");
    // Stop words only: the whole list, counted.
    EXPECT_EQ(filter.filterShellClientList("и в", clients).statusMessage, "Клиенты найдены локально: 3");
    // Two searches over the same list object cost one build.
    EXPECT_EQ(filter.buildCount(), 1);

    // A different list object must cause a rebuild; with the old index the same query would still
    // find client 1.
    clients = std::make_shared<const std::vector<ClientRecord>>(std::vector<ClientRecord>{client(4, "Иванов")});
    EXPECT_EQ(filter.filterShellClientList("иванов", clients).shown.at(0)->id, 4);
    EXPECT_EQ(filter.buildCount(), 2);
}

}  // namespace
}  // namespace nurv
