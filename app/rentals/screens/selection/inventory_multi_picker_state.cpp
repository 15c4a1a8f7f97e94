/*
 * Holds the picker's rules without any widgets: which units are shown, what a tile says, what a
 * click changes and what the selection costs. The functions work on an input they only read and a
 * state passed in beside it, and only togglePickerUnit changes that state. A unit counts as chosen
 * when the state holds a record of the same bike, and chosen units are exempt from several checks
 * so that they can still be removed.
 */
#include "rentals/screens/selection/inventory_multi_picker_state.h"

#include "cache/lists/cached_rental_tests.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/inventory_number.h"
#include "core/text/money_format.h"
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "ui/status_labels.h"

#include <algorithm>
#include <limits>
#include <set>

namespace nurv {

namespace {

// The name stored with the unit wins, and the label of its category code is used when that name is
// blank. Both are trimmed, as the filter compares names for exact equality.
std::string pickerUnitCategory(const InventoryItemRecord& unit) {
    const std::string stored = trimText(unit.category_name);
    return stored.empty() ? trimText(inventoryCategoryDisplayName(unit.category, "")) : stored;
}

// Compares by isSameBike rather than field by field, so a chosen copy still matches when other
// details of the record differ.
bool pickerUnitChosen(const InventoryMultiPickerState& state, const InventoryItemRecord& unit) {
    return std::any_of(state.chosen.begin(), state.chosen.end(),
                       [&unit](const InventoryItemRecord& chosen) { return isSameBike(chosen, unit); });
}

bool pickerUnitHasUnfinishedRental(const InventoryMultiPickerInput& input, const InventoryItemRecord& unit) {
    return std::any_of(input.rentals.begin(), input.rentals.end(), [&unit](const RentalRecord& rental) {
        return rentalIsForBike(rental, unit) && !isRentalFinished(rental);
    });
}

}  // namespace

std::vector<StatusOption> pickerStatusOptions() {
    std::vector<StatusOption> options{{"", "Все статусы"}};
    for (StatusOption& option : statusChoiceOptions(
             "inventory", {{"free", "free"}, {"rented", "rented"}, {"repair", "repair"}, {"reserved", "reserved"}},
             {{"free", "Доступен"}, {"rented", "В прокате"}, {"repair", "В ремонте"}, {"reserved", "Бронь"}}))
        options.push_back(std::move(option));
    // Uses the same label as the tile of a unit with a waiting local change, so filter and tile
    // read alike.
    options.push_back({kInventoryPendingFilter, statusLabel("common", "queued", "Очередь")});
    return options;
}

std::string pickerUnitCategoryName(const InventoryItemRecord& unit) { return pickerUnitCategory(unit); }

// Takes the initial selection as it is, without checking that the units are free. The filters
// start at the defaults of the state type.
InventoryMultiPickerState initInventoryMultiPickerState(const InventoryMultiPickerInput& input) {
    InventoryMultiPickerState state;
    state.chosen = input.initialSelection;
    return state;
}

bool pickerUnitFreeInPeriod(const InventoryMultiPickerInput& input, const InventoryItemRecord& unit) {
    return bikeFreeForPeriod(unit, input.rentals, input.start, input.end);
}

std::vector<std::string> pickerCategoryOptions(const std::vector<InventoryItemRecord>& units) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const InventoryItemRecord& unit : units) {
        std::string name = pickerUnitCategory(unit);
        // insert reports whether the name was new, which drops repeats. It takes a copy, so the
        // name can be moved on the next line.
        if (name.empty() || !seen.insert(name).second) continue;
        names.push_back(std::move(name));
    }
    // Sorts without regard to case, while repeats are told apart by exact spelling. "MTB" and
    // "mtb" would both stay, in the order they were first met.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return toLowerText(a) < toLowerText(b); });
    return names;
}

std::vector<InventoryItemRecord> shownPickerUnits(const InventoryMultiPickerInput& input,
                                                  const InventoryMultiPickerState& state) {
    std::string category = trimText(state.categoryFilter);
    if (!category.empty()) {
        const std::vector<std::string> options = pickerCategoryOptions(input.units);
        // A filter naming a category that no unit has is ignored, so the list does not go empty
        // because of it.
        if (std::find(options.begin(), options.end(), category) == options.end()) category.clear();
    }
    const std::string query = trimText(state.searchText);
    std::vector<InventoryItemRecord> shown;
    for (const InventoryItemRecord& unit : input.units) {
        if (!category.empty() && pickerUnitCategory(unit) != category) continue;
        const bool chosen = pickerUnitChosen(state, unit);
        if (state.onlyChosen && !chosen) continue;
        // Chosen units skip the status and rental checks and stay visible under any status filter.
        // The category and the search still apply to them.
        if (!chosen) {
            // "free" is judged for the requested period; the other values are left to the general
            // status filter.
            const bool statusPasses = state.statusFilter == "free"
                                          ? pickerUnitFreeInPeriod(input, unit)
                                          : inventoryStatusFilterMatches(unit, state.statusFilter);
            // An unfinished rental hides a unit whatever its dates. A unit rented until 12:00 and
            // not yet finished is missing from a picker for 15:00.
            if (!statusPasses || pickerUnitHasUnfinishedRental(input, unit)) continue;
        }
        if (!matchesSearchQuery(query, inventorySearchFields(unit, query))) continue;
        shown.push_back(unit);
    }
    const auto numberKey = [](const InventoryItemRecord& unit) {
        // Units without a number sort behind the numbered ones.
        return unit.inventory_number.value_or(std::numeric_limits<std::int32_t>::max());
    };
    // Orders by how well the number matches the query, then by number, then by name. At equal rank
    // number 7 comes before number 12, whatever the names. Full ties keep the order of the input.
    std::stable_sort(shown.begin(), shown.end(), [&](const InventoryItemRecord& a, const InventoryItemRecord& b) {
        const int rankA = inventoryNumberMatchRank(a.inventory_number, query);
        const int rankB = inventoryNumberMatchRank(b.inventory_number, query);
        if (rankA != rankB) return rankA < rankB;
        if (numberKey(a) != numberKey(b)) return numberKey(a) < numberKey(b);
        return a.name < b.name;
    });
    return shown;
}

PickerUnitTileState pickerUnitTileState(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state,
                                        const InventoryItemRecord& unit) {
    PickerUnitTileState tile;
    tile.unit = unit;
    tile.chosen = pickerUnitChosen(state, unit);
    tile.available = pickerUnitFreeInPeriod(input, unit);
    // A chosen unit stays enabled even when it is not free, so that it can be taken out of the
    // selection.
    tile.enabled = !input.busy && (tile.chosen || tile.available);
    if (tile.available) {
        tile.availabilityText = "Доступен";
    } else if (conflictingRental(unit, input.rentals, input.start, input.end)) {
        tile.availabilityText = "Занят в это время";
    } else if (!trimText(unit.local_state).empty()) {
        // A unit waiting for its local change to be sent says so.
        tile.availabilityText = statusLabel("common", "queued", "Очередь");
    } else {
        tile.availabilityText = bikeStatusLabel(unit);
    }
    // Found independently of the text above, so the chip can take the repair colour whichever text
    // was picked.
    tile.repair = bikeAvailabilityStatus(unit) == "repair";
    // The callback is optional; without it the line stays empty and the tile leaves it out.
    if (input.tariffLine) tile.tariffLine = input.tariffLine(unit);
    return tile;
}

// Removal comes before the check for the period, so a unit that is no longer free can be dropped
// but not added again. New units go to the end: with A, B, C chosen, taking A out and back gives
// B, C, A.
void togglePickerUnit(const InventoryMultiPickerInput& input, InventoryMultiPickerState& state,
                      const InventoryItemRecord& unit) {
    if (input.busy) return;
    if (pickerUnitChosen(state, unit)) {
        std::erase_if(state.chosen, [&unit](const InventoryItemRecord& chosen) { return isSameBike(chosen, unit); });
        return;
    }
    if (!pickerUnitFreeInPeriod(input, unit)) return;
    state.chosen.push_back(unit);
}

// Looks for a tariff of the requested kind first, then for one with no kind given. If either
// lookup throws, no tariff is used, and a throw in the first skips the second.
Money pickerSelectionTotal(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state) {
    std::optional<TariffDefinition> tariff;
    try {
        tariff = resolveCategoryTariff(state.chosen, input.tariffKind);
        if (!tariff) tariff = resolveCategoryTariff(state.chosen, "");
    } catch (const TariffDefinitionInvalid&) {
        tariff.reset();
    }
    // Without a tariff the requested kind itself is used for the rule check and the price.
    const std::string kind = tariff ? tariff->id : input.tariffKind;
    // A selection that breaks an equipment rule is not priced and yields a default Money.
    if (equipmentRuleMessage(state.chosen, kind)) return Money();
    // The pointer refers into the input and is null without a client; it is used only within this
    // call.
    const ClientRecord* client = input.client ? &*input.client : nullptr;
    return rentalItemsTotal(client, input.durationMinutes, state.chosen, kind, input.clubCardApplied);
}

// An empty selection returns early, so no price is worked out for it.
std::string pickerSelectionLine(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state) {
    if (state.chosen.empty()) return "Не выбрано";
    return "Выбрано: " + std::to_string(state.chosen.size()) + " · " +
           formatRublesExact(pickerSelectionTotal(input, state));
}

// Shared by the footer button and its click handler, so both follow one rule. The price plays no
// part in it.
bool pickerCanChoose(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state) {
    return !input.busy && !state.chosen.empty();
}

}  // namespace nurv
