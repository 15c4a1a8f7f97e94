/*
 * Decides which parts a list shows and in what order, and converts the list's settings to and from
 * stored text. Searching comes first: the index built from the parts yields positions, which are
 * then narrowed by category and stock and finally sorted. Those positions refer to the vector the
 * index was built from, so both must be passed together and the index rebuilt when the parts
 * change. The functions hold no state of their own; the screen state is passed in and changed only
 * by the apply and reset functions.
 */
#include "stock/list/parts_list_rules.h"

#include "cache/goods/goods_search.h"
#include "cache/goods/part_categories.h"
#include "core/base/text.h"

#include <algorithm>

namespace nurv {

namespace {

// Writing and reading share these keys; after renaming one, a value saved under the old key reads
// as missing.
constexpr const char* kSearch = "parts.search";
constexpr const char* kCategory = "parts.category";
constexpr const char* kHideZero = "parts.hide_zero";
constexpr const char* kSortKey = "parts.sort.key";
constexpr const char* kSortAsc = "parts.sort.asc";

int compareFolded(const std::string& a, const std::string& b) {
    // Both sides are trimmed and lower-cased, so " Abc" equals "abc". The result is reduced to -1,
    // 0 or 1, which the sort can negate without overflow.
    const int c = compareUtf16(toLowerText(trimText(a)), toLowerText(trimText(b)));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename T>
int compareValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareByKey(const std::string& key, const PartStockRecord& a, const PartStockRecord& b) {
    if (key == "name") return compareFolded(a.name, b.name);
    if (key == "sku") return compareFolded(a.sku, b.sku);
    if (key == "category") return compareFolded(partDisplayCategory(a), partDisplayCategory(b));
    if (key == "point") return compareFolded(a.point_name, b.point_name);
    if (key == "quantity") return compareValues(a.quantity, b.quantity);
    if (key == "purchase") return compareValues(a.purchase_price, b.purchase_price);
    if (key == "selling") return compareValues(a.selling_price, b.selling_price);
    // An unknown key makes all rows equal, which leaves the order to the id tie-break.
    return 0;
}

std::string storedOr(const std::map<std::string, std::string>& stored, const char* name) {
    const auto found = stored.find(name);
    return found == stored.end() ? std::string() : found->second;
}

}  // namespace

std::map<std::string, std::string> partsListPreferenceValues(const PartsListScreenState& state) {
    return {{kSearch, state.searchText},
            {kCategory, state.category},
            {kHideZero, state.hideZero ? "true" : "false"},
            {kSortKey, state.sortKey},
            {kSortAsc, state.sortAscending ? "true" : "false"}};
}

void applyPartsListPreferences(PartsListScreenState& state, const std::map<std::string, std::string>& stored) {
    state.searchText = storedOr(stored, kSearch);
    state.category = storedOr(stored, kCategory);
    state.hideZero = storedOr(stored, kHideZero) == "true";
    state.sortKey = storedOr(stored, kSortKey);
    // The two flags have opposite defaults: a missing or unreadable value means ascending here,
    // but hideZero above is on only for an exact "true".
    state.sortAscending = storedOr(stored, kSortAsc) != "false";
}

void applyPartsSortClick(PartsListScreenState& state, const std::string& key) {
    if (key == state.sortKey) {
        state.sortAscending = !state.sortAscending;
        return;
    }
    state.sortKey = key;
    // A newly chosen numeric column starts with the largest values, a text column from the
    // beginning of the alphabet; a second click on either reverses it.
    state.sortAscending = !(key == "quantity" || key == "purchase" || key == "selling");
}

void resetPartsListFilters(PartsListScreenState& state) {
    // The sort key and direction are left as they are.
    state.searchText.clear();
    state.category.clear();
    state.hideZero = false;
}

GoodsSearchIndex partsListSearchIndex(const std::vector<PartStockRecord>& parts) {
    return buildGoodsSearchIndex(parts, [](const PartStockRecord& part) {
        // Both the stored category and its displayed form go in, so a search can find a part by
        // either.
        return std::vector<std::optional<std::string>>{part.category, partDisplayCategory(part), part.point_name,
                                                       part.description};
    });
}

std::vector<std::size_t> visiblePartIndexes(const std::vector<PartStockRecord>& parts, const GoodsSearchIndex& index,
                                            const PartsListScreenState& state,
                                            const std::vector<std::string>& categoryChoices) {
    // A category absent from the choices, such as a saved one that no longer occurs, is ignored;
    // filtering by it could leave the list empty.
    const bool categoryKnown = !state.category.empty() && std::find(categoryChoices.begin(), categoryChoices.end(),
                                                                    state.category) != categoryChoices.end();
    std::vector<std::size_t> visible;
    for (const std::size_t position : searchGoodsPositions(index, state.searchText)) {
        // Guards against an index built from a longer list, whose positions would run past the end
        // of parts.
        if (position >= parts.size()) continue;
        const PartStockRecord& part = parts[position];
        if (categoryKnown && partDisplayCategory(part) != state.category) continue;
        // Negative stock is hidden along with zero.
        if (state.hideZero && part.quantity <= 0) continue;
        visible.push_back(position);
    }
    // Without a sort key the order given by the search stands.
    if (state.sortKey.empty()) return visible;
    std::stable_sort(visible.begin(), visible.end(), [&](std::size_t x, std::size_t y) {
        int c = compareByKey(state.sortKey, parts[x], parts[y]);
        // Only the column's result is reversed, not the tie-break: ids 7 and 3 with equal
        // quantities come out as 3, 7 in both directions.
        if (!state.sortAscending) c = -c;
        if (c != 0) return c < 0;
        return parts[x].id < parts[y].id;
    });
    return visible;
}

bool isSelectedPartRow(const std::optional<PartStockRecord>& selected, const PartStockRecord& row) {
    if (!selected) return false;
    if (selected->id == row.id) return true;
    const std::string ref = trimText(selected->local_ref.value_or(std::string()));
    // Rows with different ids still match on a shared reference. The empty check keeps two rows
    // without references from matching each other.
    return !ref.empty() && ref == trimText(row.local_ref.value_or(std::string()));
}

std::string partsListSummary(std::size_t visible, std::size_t loaded, std::size_t lowStock) {
    const std::string low = " · мало " + std::to_string(lowStock);
    // With 12 of 40 visible and 3 low, the text is "позиций 12 из 40 · мало 3"; with all 40
    // visible, the "из" part is dropped.
    if (visible == loaded) return "позиций " + std::to_string(loaded) + low;
    return "позиций " + std::to_string(visible) + " из " + std::to_string(loaded) + low;
}

}  // namespace nurv
