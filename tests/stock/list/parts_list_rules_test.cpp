// The parts list's rules: a stored category no longer offered, the sort
// with its id tie-break in both directions, the quantity header clicked
// twice, the reset that keeps the sort, zero stock hidden, the summary and
// the stored preferences read back.

#include "stock/list/parts_list_rules.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The default category is among the choices that ids() offers, so a test that is not about
// categories cannot lose a part to that filter.
PartStockRecord part(std::int64_t id, std::string name, std::int64_t quantity, std::string category = "Колёса") {
    PartStockRecord p;
    p.id = id;
    p.name = std::move(name);
    p.quantity = quantity;
    p.category = std::move(category);
    return p;
}

// Runs the path from parts to the shown list: build the search index, ask for the visible
// positions, turn them into ids. The positions refer to the parts as given, so the index must be
// built from the same vector. The result is in display order.
std::vector<std::int64_t> ids(const std::vector<PartStockRecord>& parts, const PartsListScreenState& state,
                              const std::vector<std::string>& choices = {"Колёса", "Тормоза"}) {
    const GoodsSearchIndex index = partsListSearchIndex(parts);
    std::vector<std::int64_t> out;
    for (const std::size_t i : visiblePartIndexes(parts, index, state, choices)) out.push_back(parts[i].id);
    return out;
}

TEST(PartsListRules, AStoredCategoryThatIsGoneFiltersNothingAndStaysStored) {
    const std::vector<PartStockRecord> parts = {part(1, "Камера", 2), part(2, "Колодки", 3, "Тормоза")};
    PartsListScreenState state;
    state.category = "Старая категория";
    EXPECT_EQ(ids(parts, state), (std::vector<std::int64_t>{1, 2}));
    // The filter ignores the unknown category without clearing it, so it would apply again if the
    // category came back among the choices.
    EXPECT_EQ(partsListPreferenceValues(state).at("parts.category"), "Старая категория");
    state.category = "Тормоза";
    EXPECT_EQ(ids(parts, state), (std::vector<std::int64_t>{2}));
}

TEST(PartsListRules, TiesKeepIdOrderInBothDirectionsAndQuantityStartsDescending) {
    // Two parts share the quantity 3 and stand with the higher id first, so a sort that merely
    // kept the input order on ties would give 7 before 3.
    const std::vector<PartStockRecord> parts = {part(7, "Б", 3), part(3, "А", 3), part(5, "В", 9)};
    PartsListScreenState state;
    applyPartsSortClick(state, "name");
    EXPECT_EQ(ids(parts, state), (std::vector<std::int64_t>{3, 7, 5}));
    // The first click on another column sets that column's starting direction; the next click on
    // the same one reverses it.
    applyPartsSortClick(state, "quantity");
    EXPECT_FALSE(state.sortAscending);
    EXPECT_EQ(ids(parts, state), (std::vector<std::int64_t>{5, 3, 7}));
    applyPartsSortClick(state, "quantity");
    EXPECT_TRUE(state.sortAscending);
    // The ascending order is not the descending list reversed, which would be 7, 3, 5: the
    // direction applies to the quantity, while equal quantities stay in ascending id order.
    EXPECT_EQ(ids(parts, state), (std::vector<std::int64_t>{3, 7, 5}));
    for (const char* key : {"purchase", "selling"}) {
        PartsListScreenState fresh;
        applyPartsSortClick(fresh, key);
        EXPECT_FALSE(fresh.sortAscending) << key;
    }
    // Text columns start ascending, unlike the quantity and price columns.
    for (const char* key : {"sku", "category", "point"}) {
        PartsListScreenState fresh;
        applyPartsSortClick(fresh, key);
        EXPECT_TRUE(fresh.sortAscending) << key;
    }
}

TEST(PartsListRules, ResetKeepsTheSortAndZeroStockHides) {
    const std::vector<PartStockRecord> parts = {part(1, "Камера", 0), part(2, "Колодки", -1), part(3, "Цепь", 1)};
    PartsListScreenState state;
    state.hideZero = true;
    state.searchText = "ц";
    state.category = "Колёса";
    applyPartsSortClick(state, "quantity");
    // The state's values are, in order, the search text, category, sort key, ascending flag and
    // zero-stock flag. Hiding zero stock also drops the part with -1, so just the part with 1
    // remains.
    EXPECT_EQ(ids(parts, PartsListScreenState{"", "", "", true, true}), (std::vector<std::int64_t>{3}));
    resetPartsListFilters(state);
    // The search, the category and the zero-stock flag are cleared, while the quantity column and
    // its descending direction stay.
    EXPECT_EQ(state, (PartsListScreenState{"", "", "quantity", false, false}));
}

// The arguments are the shown count, the loaded count and the low-stock count. The loaded count is
// written when it differs from the shown one, and the low-stock figure stays at 4 even when
// nothing is shown.
TEST(PartsListRules, SummaryCountsAllLoadedPartsForLowStock) {
    EXPECT_EQ(partsListSummary(10, 10, 4), "позиций 10 · мало 4");
    EXPECT_EQ(partsListSummary(3, 10, 4), "позиций 3 из 10 · мало 4");
    EXPECT_EQ(partsListSummary(0, 10, 4), "позиций 0 из 10 · мало 4");
}

TEST(PartsListRules, SearchFindsByArticleAndPointAndEmptyListsAll) {
    std::vector<PartStockRecord> parts = {part(1, "Камера", 2), part(2, "Цепь", 3)};
    parts[1].sku = "X11-118";
    parts[0].point_name = "Набережная";
    PartsListScreenState state;
    EXPECT_EQ(ids(parts, state), (std::vector<std::int64_t>{1, 2}));
    state.searchText = "X11-118";
    EXPECT_EQ(ids(parts, state), (std::vector<std::int64_t>{2}));
    // Typed in lower case while the point's name has a capital, so the search does not depend on
    // case.
    state.searchText = "набережная";
    EXPECT_EQ(ids(parts, state), (std::vector<std::int64_t>{1}));
    state.searchText = "ничего такого";
    EXPECT_TRUE(ids(parts, state).empty());
}

TEST(PartsListRules, PreferencesReadBackWithTheirDefaults) {
    PartsListScreenState state;
    // Neither "yes" nor "no" is an accepted value, so both flags keep their defaults: zero stock
    // is shown and the sort is ascending. The exact words "true" and "false" below do change them.
    applyPartsListPreferences(state, {{"parts.hide_zero", "yes"}, {"parts.sort.asc", "no"}});
    EXPECT_FALSE(state.hideZero);
    EXPECT_TRUE(state.sortAscending);
    applyPartsListPreferences(state, {{"parts.hide_zero", "true"},
                                      {"parts.sort.asc", "false"},
                                      {"parts.sort.key", "selling"},
                                      {"parts.search", "цепь"}});
    EXPECT_EQ(state, (PartsListScreenState{"цепь", "", "selling", false, true}));
    // All five keys are written, including an empty category, so a cleared filter replaces the
    // value stored earlier.
    EXPECT_EQ(partsListPreferenceValues(state), (std::map<std::string, std::string>{{"parts.category", ""},
                                                                                    {"parts.hide_zero", "true"},
                                                                                    {"parts.search", "цепь"},
                                                                                    {"parts.sort.asc", "false"},
                                                                                    {"parts.sort.key", "selling"}}));
}

TEST(PartsListRules, TheSelectedRowByIdOrReference) {
    PartStockRecord a = part(1, "Цепь", 1);
    a.local_ref = " ref-1 ";
    PartStockRecord b = part(2, "Цепь", 1);
    b.local_ref = "ref-1";
    // The ids differ, so the match comes from the references, compared after trimming.
    EXPECT_TRUE(isSelectedPartRow(a, b));
    b.local_ref = "  ";
    a.local_ref = "  ";
    // Two blank references are not a match; otherwise all parts without one would be highlighted
    // together. The same id is still enough, as the next check shows.
    EXPECT_FALSE(isSelectedPartRow(a, b));
    EXPECT_TRUE(isSelectedPartRow(a, a));
    EXPECT_FALSE(isSelectedPartRow(std::nullopt, a));
}

}  // namespace
}  // namespace nurv
