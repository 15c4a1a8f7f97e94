#pragma once
// The rules of the parts list: its view choices (search, category, zero
// stock hiding, sort) with the stored per-user preferences, the visible
// rows and their order, the selected row and the summary line.

#include "cache/goods/goods_search_index.h"
#include "cache/records/part_stock_record.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PartsListScreenState {
    std::string searchText;
    std::string category;  // empty: all categories
    std::string sortKey;   // empty: unsorted
    bool sortAscending = true;
    bool hideZero = false;
    bool operator==(const PartsListScreenState&) const = default;
};

// The five stored values by name ("parts.search", ...).
std::map<std::string, std::string> partsListPreferenceValues(const PartsListScreenState& state);
// The stored values read back: hide_zero only for "true", descending only
// for "false", missing texts empty.
void applyPartsListPreferences(PartsListScreenState& state, const std::map<std::string, std::string>& stored);

// The same key flips the direction; a new key starts descending for
// quantity, purchase and selling, ascending otherwise.
void applyPartsSortClick(PartsListScreenState& state, const std::string& key);
// Empties the search and the category and shows zero stock; the sort stays.
void resetPartsListFilters(PartsListScreenState& state);

// Indexed by name and article with the category, the display category, the
// point name and the description as further texts.
GoodsSearchIndex partsListSearchIndex(const std::vector<PartStockRecord>& parts);

// The positions in `parts` of the visible rows, in their shown order. A
// stored category that is not among the choices filters nothing.
std::vector<std::size_t> visiblePartIndexes(const std::vector<PartStockRecord>& parts, const GoodsSearchIndex& index,
                                            const PartsListScreenState& state,
                                            const std::vector<std::string>& categoryChoices);

// The same local id, or the same non-blank trimmed `local_ref`.
bool isSelectedPartRow(const std::optional<PartStockRecord>& selected, const PartStockRecord& row);

// "позиций N · мало L", or "позиций V из N · мало L" when filtered.
std::string partsListSummary(std::size_t visible, std::size_t loaded, std::size_t lowStock);

}  // namespace nurv
