#pragma once
// The rules of the free-inventory picker "Выбор инвентаря": which units it
// shows for the rental period, how each tile reads, the toggle of a unit,
// the running price of the selection and the footer line.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"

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

// A (value, label) option of a status choice.
using StatusChoiceOption = std::pair<std::string, std::string>;

// The options of a status domain: with the organisation's status catalogue
// applied, the values it lists first in its order with its labels, the
// others after them; without it, the given order and default labels (the
// value itself when a label is missing).
std::vector<StatusChoiceOption> statusChoiceOptions(const std::string& domain, const std::vector<std::string>& values,
                                                    const std::vector<StatusChoiceOption>& defaultLabels);

// "Все статусы", the free, rented, repair and reserved units, then the
// queued ones.
std::vector<StatusChoiceOption> pickerStatusOptions();

// An empty filter; for "pending" a unit with a local state or classified
// pending; otherwise the unit's classification equals the filter.
bool inventoryStatusFilterMatches(const InventoryItemRecord& unit, const std::string& filter);

// The label of the unit's availability ("Очередь", "Свободен", "В ремонте",
// "Бронь", "Продан", "Списан", "В прокате"); another status as written when
// it is Cyrillic, else "Занят".
std::string bikeStatusLabel(const InventoryItemRecord& unit);

// For an all-digits query the unit's number and its padded form (none
// without a number); for any other query the unit's name.
std::vector<std::optional<std::string>> inventorySearchFields(const InventoryItemRecord& unit,
                                                              const std::string& query);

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
double pickerSelectionTotal(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state);

// "Не выбрано", or "Выбрано: " + count + " · " + the whole-rouble total.
std::string pickerSelectionLine(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state);

// "Выбрать" is enabled: a unit is chosen and the workspace is not busy.
bool pickerCanChoose(const InventoryMultiPickerInput& input, const InventoryMultiPickerState& state);

// 0 for a number (plain or padded) equal to the digits of the search, 1 for
// one starting with them, 2 for one containing them, 3 otherwise (and for a
// search that is not all digits or a number below 1).
int inventoryNumberMatchRank(const std::optional<std::int64_t>& number, const std::string& searchText);

}  // namespace nurv
