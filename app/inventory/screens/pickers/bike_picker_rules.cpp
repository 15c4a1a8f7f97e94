/*
 * Holds the picker's decisions as plain functions over its input and state, without widgets. The
 * dialog creates the state once, changes it through taps and filters, and asks these functions
 * again at each redraw.
 */
#include "inventory/screens/pickers/bike_picker_rules.h"

#include "cache/records/inventory_availability.h"
#include "core/base/text.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/screens/form/rental_terms_texts.h"
#include "ui/status_labels.h"

#include <algorithm>

namespace nurv {

namespace {

// Compares with isSameBike, since the chosen record is a separate copy of the one in the list.
bool bikePickerIsChosen(const BikePickerState& state, const InventoryItemRecord& bike) {
    return state.chosen && isSameBike(*state.chosen, bike);
}

}  // namespace

// The initial bike is not looked up in input.bikes, so it can be chosen without having a tile.
BikePickerState initBikePickerState(const BikePickerInput& input) {
    BikePickerState state;
    state.chosen = input.initialBike;
    return state;
}

std::vector<InventoryItemRecord> shownBikePickerBikes(const BikePickerInput& input, const BikePickerState& state) {
    std::string category = trimText(state.categoryFilter);
    if (!category.empty()) {
        const std::vector<std::string> options = pickerCategoryOptions(input.bikes);
        if (std::find(options.begin(), options.end(), category) == options.end()) category.clear();
    }
    std::vector<InventoryItemRecord> shown;
    for (const InventoryItemRecord& bike : input.bikes) {
        if (!category.empty() && pickerUnitCategoryName(bike) != category) continue;
        if (!inventoryStatusFilterMatches(bike, state.statusFilter)) continue;
        // With the toggle on and nothing chosen, no bike passes and the list is empty.
        if (state.onlyChosen && !bikePickerIsChosen(state, bike)) continue;
        shown.push_back(bike);
    }
    return shown;
}

PickerUnitTileState bikePickerTileState(const BikePickerInput& input, const BikePickerState& state,
                                        const InventoryItemRecord& bike) {
    PickerUnitTileState tile;
    tile.unit = bike;
    tile.chosen = bikePickerIsChosen(state, bike);
    tile.enabled = !input.busy;
    const bool available = isInventoryItemAvailable(bike);
    tile.availabilityText = available ? statusLabel("inventory", "free", "Доступен") : bikeStatusLabel(bike);
    // Stricter than the text above: a free bike with a non-blank local_state still reads as free,
    // but its tile is not marked available.
    tile.available = available && trimText(bike.local_state).empty();
    tile.repair = bikeAvailabilityStatus(bike) == "repair";
    tile.tariffLine = itemTariffSummary(bike);
    return tile;
}

// There is one choice at a time, so a tap replaces the previous bike.
void tapBikePickerBike(const BikePickerInput& input, BikePickerState& state, const InventoryItemRecord& bike) {
    if (input.busy) return;
    state.chosen = bike;
}

std::string bikePickerSelectionLine(const BikePickerState& state) {
    if (!state.chosen) return "Не выбрано";
    const std::string name = trimText(state.chosen->name);
    // A bike with id 12 and a blank name reads "Выбрано: велосипед #12".
    return "Выбрано: " + (name.empty() ? "велосипед #" + std::to_string(state.chosen->id) : name);
}

bool bikePickerCanChoose(const BikePickerInput& input, const BikePickerState& state) {
    return !input.busy && state.chosen.has_value();
}

}  // namespace nurv
