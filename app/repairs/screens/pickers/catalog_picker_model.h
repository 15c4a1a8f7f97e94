#pragma once
// What the service and part pickers show and count: the entries of the
// catalogue as tiles, a private copy of the counts, the search text, the
// category filter and the two flags; the visible entries follow from them.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

enum class CatalogPickerKind { service, part };

struct CatalogPickerEntry {
    std::int64_t id = 0;
    std::string name;
    std::string categoryLabel;  // the group key and the filter's value
    std::string subtitle;
    // The quantity in stock of a part; services have no limit.
    std::optional<std::int64_t> stock;
    std::string learningKey;
    // The entry's own texts: a pick they already match teaches nothing.
    std::vector<std::optional<std::string>> ownTexts;
};

struct CatalogPickerState {
    std::map<std::int64_t, std::int64_t> counts;
    std::map<std::int64_t, std::int64_t> initial;  // the repair's counts at opening
    std::string query;
    std::string category;
    bool onlyChosen = false;
    bool showAll = false;
};

// The ranked positions of the entries that match the query.
using CatalogPickerSearch = std::function<std::vector<std::size_t>(const std::string& query)>;

struct CatalogPickerGroup {
    std::string key;
    std::vector<const CatalogPickerEntry*> entries;
};

std::int64_t catalogPickerCount(const CatalogPickerState& state, std::int64_t id);
// Chosen entries by name, then the rest (search order for a query, else by
// name): at most 50 of them with a query, 30 without.
std::vector<const CatalogPickerEntry*> visibleCatalogEntries(CatalogPickerKind kind,
                                                             const std::vector<CatalogPickerEntry>& entries,
                                                             const CatalogPickerState& state,
                                                             const CatalogPickerSearch& search);
// Grouped by category label, the groups by key.
std::vector<CatalogPickerGroup> groupCatalogEntries(const std::vector<const CatalogPickerEntry*>& visible);
// "Не нашли? Показать все" is offered while a query finds nothing new.
bool catalogPickerOffersShowAll(const std::vector<const CatalogPickerEntry*>& visible, const CatalogPickerState& state);
// The choices of the count drop-down: 1..N.
std::int64_t catalogPickerChoiceLimit(CatalogPickerKind kind, const CatalogPickerEntry& entry, std::int64_t count);

// What a count change asks to learn: the query and the entry.
struct CatalogPickerLearning {
    std::string query;
    std::string key;
    std::string label;
};
// Sets the count (clamped; 0 removes it); a first count for a query that
// the entry's own texts do not match answers what to learn.
std::optional<CatalogPickerLearning> setCatalogPickerCount(CatalogPickerKind kind, CatalogPickerState& state,
                                                           const CatalogPickerEntry& entry, std::int64_t count);
// The answer of "Готово": the services' counts as they are, the parts'
// with a count above 0.
std::map<std::int64_t, std::int64_t> catalogPickerResult(CatalogPickerKind kind, const CatalogPickerState& state);
// "Показано: 3 / выбрано: 4".
std::string catalogPickerShownLine(CatalogPickerKind kind, std::size_t visible, const CatalogPickerState& state);

}  // namespace nurv
