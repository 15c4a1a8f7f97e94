/*
 * Decides which tiles a picker shows and what a count change does, without touching widgets.
 * visibleCatalogEntries filters and orders the entries for the current state, and its result is
 * what the grouping and the show-all offer work on. setCatalogPickerCount is the one function here
 * that changes the state, so a visible list computed before it is out of date afterwards. The
 * lists hold pointers into the caller's entry vector, which must stay alive and unresized while
 * they are in use.
 */
#include "repairs/screens/pickers/catalog_picker_model.h"

#include "core/base/text.h"
#include "core/search/search_query_matcher.h"

#include <algorithm>

namespace nurv {

namespace {

constexpr std::int64_t kCatalogPickerMaxCount = 99;

bool catalogPickerByName(const CatalogPickerEntry* a, const CatalogPickerEntry* b) { return a->name < b->name; }

}  // namespace

std::int64_t catalogPickerCount(const CatalogPickerState& state, std::int64_t id) {
    const auto it = state.counts.find(id);
    return it == state.counts.end() ? 0 : it->second;
}

std::vector<const CatalogPickerEntry*> visibleCatalogEntries(CatalogPickerKind kind,
                                                             const std::vector<CatalogPickerEntry>& entries,
                                                             const CatalogPickerState& state,
                                                             const CatalogPickerSearch& search) {
    // Chosen entries are collected before the filters run, so the category, the stock and the
    // query do not hide a tile that already has a count.
    std::vector<const CatalogPickerEntry*> chosen;
    for (const CatalogPickerEntry& entry : entries)
        if (catalogPickerCount(state, entry.id) > 0) chosen.push_back(&entry);
    std::stable_sort(chosen.begin(), chosen.end(), catalogPickerByName);
    if (state.onlyChosen) return chosen;
    const std::string query = trimText(state.query);
    const bool searching = !query.empty() && !state.showAll;
    std::vector<const CatalogPickerEntry*> candidates;
    if (searching && search) {
        for (const std::size_t i : search(query))
            if (i < entries.size()) candidates.push_back(&entries[i]);
    } else {
        for (const CatalogPickerEntry& entry : entries) candidates.push_back(&entry);
    }
    std::vector<const CatalogPickerEntry*> rest;
    for (const CatalogPickerEntry* entry : candidates) {
        // Entries with a count already stand in front; taking them again would show the same tile
        // twice.
        if (catalogPickerCount(state, entry->id) != 0) continue;
        if (!state.category.empty() && entry->categoryLabel != state.category) continue;
        if (kind == CatalogPickerKind::part && entry->stock.value_or(0) < 1) continue;
        rest.push_back(entry);
    }
    // Search results keep their rank; the full list, also the one shown after showAll, is sorted
    // by name.
    if (!searching) std::stable_sort(rest.begin(), rest.end(), catalogPickerByName);
    // The limit covers the unchosen entries only and depends on the query text, not on whether the
    // search ran: 4 chosen entries give at most 34 tiles without a query and 54 with one, even
    // under showAll.
    const std::size_t limit = query.empty() ? 30 : 50;
    if (rest.size() > limit) rest.resize(limit);
    chosen.insert(chosen.end(), rest.begin(), rest.end());
    return chosen;
}

std::vector<CatalogPickerGroup> groupCatalogEntries(const std::vector<const CatalogPickerEntry*>& visible) {
    std::map<std::string, std::vector<const CatalogPickerEntry*>> byKey;
    for (const CatalogPickerEntry* entry : visible) byKey[entry->categoryLabel].push_back(entry);
    std::vector<CatalogPickerGroup> groups;
    for (auto& [key, list] : byKey) groups.push_back({key, std::move(list)});
    return groups;
}

bool catalogPickerOffersShowAll(const std::vector<const CatalogPickerEntry*>& visible,
                                const CatalogPickerState& state) {
    if (trimText(state.query).empty() || state.showAll) return false;
    // Chosen tiles are listed whatever the query is, so testing for an empty list would not do; an
    // entry without a count is the sign that the query led to something new.
    return std::none_of(visible.begin(), visible.end(),
                        [&state](const CatalogPickerEntry* e) { return catalogPickerCount(state, e->id) == 0; });
}

// A part with stock 3 and count 5 offers 1 to 5, so the current count stays selectable; with stock
// 0 and count 0 the limit is still 1. A service offers 10 up to count 9, then the count itself: 12
// gives 12.
std::int64_t catalogPickerChoiceLimit(CatalogPickerKind kind, const CatalogPickerEntry& entry, std::int64_t count) {
    if (kind == CatalogPickerKind::part)
        return std::clamp<std::int64_t>(std::max(entry.stock.value_or(0), count), 1, kCatalogPickerMaxCount);
    return count <= 9 ? 10 : std::min<std::int64_t>(count, kCatalogPickerMaxCount);
}

std::optional<CatalogPickerLearning> setCatalogPickerCount(CatalogPickerKind kind, CatalogPickerState& state,
                                                           const CatalogPickerEntry& entry, std::int64_t count) {
    std::int64_t high = kCatalogPickerMaxCount;
    if (kind == CatalogPickerKind::part) {
        const auto initial = state.initial.find(entry.id);
        // A part may reach its stock or its count at opening, whichever is larger, but not more
        // than 99. With stock 2 and 5 at opening the limit is 5, so parts the repair already holds
        // are not cut back to the stock.
        high = std::min(high, std::max(entry.stock.value_or(0), initial == state.initial.end() ? 0 : initial->second));
    }
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, high);
    const std::int64_t before = catalogPickerCount(state, entry.id);
    if (n <= 0) {
        state.counts.erase(entry.id);
        return std::nullopt;
    }
    state.counts[entry.id] = n;
    // Learning is tied to the step from no count to a count: going from 1 to 2 answers nothing,
    // while removing the entry and picking it again can answer once more.
    if (before != 0) return std::nullopt;
    const std::string query = trimText(state.query);
    if (query.empty() || matchesSearchQuery(query, entry.ownTexts)) return std::nullopt;
    return CatalogPickerLearning{query, entry.learningKey, entry.name};
}

std::map<std::int64_t, std::int64_t> catalogPickerResult(CatalogPickerKind kind, const CatalogPickerState& state) {
    if (kind == CatalogPickerKind::service) return state.counts;
    std::map<std::int64_t, std::int64_t> out;
    for (const auto& [id, n] : state.counts)
        if (n > 0) out[id] = n;
    return out;
}

std::string catalogPickerShownLine(CatalogPickerKind kind, std::size_t visible, const CatalogPickerState& state) {
    std::int64_t chosen = 0;
    // Services add up their counts, parts count the entries: counts of 2 and 3 read as 5 for
    // services and as 2 for parts.
    for (const auto& [id, n] : state.counts) chosen += kind == CatalogPickerKind::service ? n : (n > 0 ? 1 : 0);
    return "Показано: " + std::to_string(visible) + " / выбрано: " + std::to_string(chosen);
}

}  // namespace nurv
