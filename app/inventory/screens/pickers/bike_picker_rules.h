#pragma once
// The rules of the bike picker "Выбор велосипеда": which of the point's own
// bikes it shows for the category, status and "Только выбранные" filters,
// how each tile reads, the tap and the footer line.

#include "cache/records/inventory_item_record.h"
#include "rentals/screens/selection/inventory_multi_picker_state.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What the caller hands the picker.
struct BikePickerInput {
    std::vector<InventoryItemRecord> bikes;
    std::optional<InventoryItemRecord> initialBike;
    bool busy = false;
};

struct BikePickerState {
    std::string categoryFilter;  // empty: every category
    std::string statusFilter;    // empty: every status
    bool onlyChosen = false;
    std::optional<InventoryItemRecord> chosen;
};

BikePickerState initBikePickerState(const BikePickerInput& input);

// In the given order: of the category (a filter that is not among the
// options counts as empty), passing the status filter, and only the chosen
// bike while "Только выбранные" is on.
std::vector<InventoryItemRecord> shownBikePickerBikes(const BikePickerInput& input, const BikePickerState& state);

PickerUnitTileState bikePickerTileState(const BikePickerInput& input, const BikePickerState& state,
                                        const InventoryItemRecord& bike);

// While not busy the bike becomes the chosen one (tapping it again keeps it).
void tapBikePickerBike(const BikePickerInput& input, BikePickerState& state, const InventoryItemRecord& bike);

// "Не выбрано", or "Выбрано: " + the name ("велосипед #" + id without one).
std::string bikePickerSelectionLine(const BikePickerState& state);

bool bikePickerCanChoose(const BikePickerInput& input, const BikePickerState& state);

}  // namespace nurv
