#pragma once
// The rules of the free-inventory picker "Выбор инвентаря": which units it
// shows for the rental period, how each tile reads, the toggle of a unit,
// the running price of the selection and the footer line.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "rentals/screens/selection/inventory_status_choices.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// What the form hands the picker.
struct InventoryMultiPickerInput {
    std::vector<InventoryItemRecord> units;
    std::vector<RentalRecord> rentals;  // availability is tested against these
    std::vector<InventoryItemRecord> initialSelection;
    Instant start;
    Instant end;
    std::int64_t durationMinutes = 60;
    std::string tariffKind = "hourly";
    // Pricing: the form's client and its club card discount.
    std::optional<ClientRecord> client;
    std::optional<bool> clubCardApplied;
    bool busy = false;
    // The tile's tariff line of a unit; empty: no line.
    std::function<std::string(const InventoryItemRecord&)> tariffLine;
};

struct InventoryMultiPickerState {
    std::string searchText;
    std::string categoryFilter;         // empty: every category
    std::string statusFilter = "free";  // "free": free in the period
    bool onlyChosen = false;
    std::vector<InventoryItemRecord> chosen;  // in the order they were chosen
};

// One tile of the list.
struct PickerUnitTileState {
    InventoryItemRecord unit;
    bool chosen = false;
    bool enabled = false;
    std::string availabilityText;  // "Доступен", "Занят в это время" or the status
    bool available = false;        // free in the period
    bool repair = false;
    std::string tariffLine;  // empty: none
};

// "Все статусы", the free, rented, repair and reserved units, then the
// queued ones.
std::vector<StatusOption> pickerStatusOptions();

InventoryMultiPickerState initInventoryMultiPickerState(const InventoryMultiPickerInput& input);

// No local change, free (or rented with an unfinished rental in the list)
// and no unfinished rental of it overlapping the period.
bool pickerUnitFreeInPeriod(const InventoryMultiPickerInput& input, const InventoryItemRecord& unit);

// The unit's trimmed category display name.
std::string pickerUnitCategoryName(const InventoryItemRecord& unit);

// The distinct trimmed category display names of the units, sorted by
// their lower-cased text.
std::vector<std::string> pickerCategoryOptions(const std::vector<InventoryItemRecord>& units);

// The units shown: of the category filter; chosen, or passing the status
// filter ("free": free in the period) and without an unfinished rental in
// the list; only the chosen ones with "Только выбранные"; matching the
// search. Ordered by the inventory number's
// match of the search, then number (none last), then name.
std::vector<InventoryItemRecord> shownPickerUnits(const InventoryMultiPickerInput& input,
                                                  const InventoryMultiPickerState& state);

PickerUnitTileState pickerUnitTileState(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state,
                                        const InventoryItemRecord& unit);

// Nothing while busy or for a unit neither chosen nor free; a chosen unit
// leaves the selection (every entry of the same bike), any other is added.
void togglePickerUnit(const InventoryMultiPickerInput& input, InventoryMultiPickerState& state,
                      const InventoryItemRecord& unit);

// The price of the chosen units for the period; 0 while the tariff rules
// refuse the selection.
Money pickerSelectionTotal(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state);

// "Не выбрано", or "Выбрано: " + count + " · " + the whole-rouble total.
std::string pickerSelectionLine(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state);

// "Выбрать" is enabled: a unit is chosen and the workspace is not busy.
bool pickerCanChoose(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state);

}  // namespace nurv
