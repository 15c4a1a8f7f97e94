/*
 * Works out what the equipment picker shows and how a toggle changes the selection, as free
 * functions over the form's input and a small state. Items are matched by their stored key, while
 * an entry's selection_key ties it to one main item; together they decide whether a row is ticked,
 * free to tick or taken. The entry that would be selected is also the one that is priced, so a row
 * and a toggle agree on main item and ordinal.
 */
#include "rentals/screens/selection/equipment_picker_state.h"

#include "core/errors/person_error_text.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/equipment_prompt_rules.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace nurv {

namespace {

// Looks through the entries of all main items. The pointer leads into state.selected and is good
// only until that list changes.
const InventoryItemRecord* selectedEntryOf(const EquipmentPickerState& state, const std::string& key) {
    for (const InventoryItemRecord& entry : state.selected)
        if (rentalStoredKey(entry) == key) return &entry;
    return nullptr;
}

struct PriceOutcome {
    Money amount;
    std::optional<std::string> failure;
};

// Turns an exception of the price function into text for the row, so one item without a price does
// not stop the whole list. Without a price function the result is a default amount and no failure.
PriceOutcome priceOf(const EquipmentPickerInput& input, const InventoryItemRecord& entry) {
    if (!input.price) return {};
    try {
        return {input.price(entry), std::nullopt};
    } catch (const std::exception& error) {
        return {Money(), personErrorText(error)};
    }
}

}  // namespace

EquipmentPickerState equipmentPickerState(const EquipmentPickerInput& input) {
    EquipmentPickerState state;
    if (!input.mainItems.empty()) state.currentMainKey = rentalStoredKey(input.mainItems.front());
    // An extra without a selection_key belongs to no main item and is left out.
    for (const InventoryItemRecord& extra : input.currentExtras)
        if (extra.selection_key) state.selected.push_back(extra);
    state.selected = numberRepeatedInventoryItems(std::move(state.selected));
    return state;
}

std::string equipmentItemLabel(const InventoryItemRecord& item) {
    return item.name + " · №" + (item.inventory_number ? std::to_string(*item.inventory_number) : std::string("—"));
}

// An item already selected comes back as it stands, even when it belongs to another main item. A
// new entry is only built here, not stored; toggleEquipmentCandidate adds it.
InventoryItemRecord equipmentEntryForCandidate(const EquipmentPickerState& state,
                                               const InventoryItemRecord& candidate) {
    const std::string key = rentalStoredKey(candidate);
    if (const InventoryItemRecord* selected = selectedEntryOf(state, key)) return *selected;
    InventoryItemRecord entry = candidate;
    entry.selection_key = state.currentMainKey;
    const auto sameGroup = [&](const InventoryItemRecord& other) {
        return other.selection_key == state.currentMainKey && other.category == candidate.category;
    };
    // With two entries of this category already selected for the current main item, the new one
    // gets 1 + 2 = 3. Entries of other main items do not count.
    entry.equipment_ordinal = 1 + std::count_if(state.selected.begin(), state.selected.end(), sameGroup);
    return entry;
}

std::vector<InventoryCategory> equipmentSubcategoriesShown(const EquipmentPickerInput& input,
                                                           const EquipmentPickerState& state) {
    const auto main =
        std::find_if(input.mainItems.begin(), input.mainItems.end(),
                     [&](const InventoryItemRecord& item) { return rentalStoredKey(item) == state.currentMainKey; });
    std::vector<InventoryCategory> shown;
    // No main item has the current key, as when the input has none at all: nothing to show.
    if (main == input.mainItems.end()) return shown;
    for (const InventoryCategory& category : input.catalog.categories)
        if (category.enabled && category.parent_category_id == main->category) shown.push_back(category);
    return shown;
}

std::vector<InventoryItemRecord> equipmentCandidatesOf(const EquipmentPickerInput& input,
                                                       const std::string& categoryId) {
    std::vector<InventoryItemRecord> of;
    for (const InventoryItemRecord& candidate : input.candidates) {
        // The category is looked up in the catalog and compared by the id found there; a candidate
        // whose category the catalog does not know appears in no list.
        const std::optional<InventoryCategory> entry = findCategoryRegistryEntry(input.catalog, candidate.category);
        if (entry && entry->id == categoryId) of.push_back(candidate);
    }
    return of;
}

std::optional<std::string> equipmentFreeQuantityLine(const InventoryCategory& subcategory) {
    // A missing quantity counts as 0 and, like a negative one, gives no line.
    const std::int64_t free = subcategory.included_quantity.value_or(0);
    if (free <= 0) return std::nullopt;
    return "В комплекте бесплатно: " + std::to_string(free) + " шт. на основной предмет. Остальные — по тарифу.";
}

// Being taken by another main item outranks being unavailable, and the price is asked for only
// when neither applies. Without an availability function every candidate counts as available.
EquipmentCandidateRow equipmentCandidateRow(const EquipmentPickerInput& input, const EquipmentPickerState& state,
                                            const InventoryItemRecord& candidate) {
    EquipmentCandidateRow row;
    row.key = rentalStoredKey(candidate);
    const InventoryItemRecord* selected = selectedEntryOf(state, row.key);
    row.takenElsewhere = selected != nullptr && selected->selection_key != state.currentMainKey;
    const bool available = input.available ? input.available(candidate) : true;
    row.title = equipmentItemLabel(candidate);
    if (row.takenElsewhere) {
        row.subtitle = "Уже выбран для другого предмета";
    } else if (available) {
        const PriceOutcome price = priceOf(input, equipmentEntryForCandidate(state, candidate));
        if (price.failure)
            row.subtitle = *price.failure;
        else if (price.amount.isZero())
            row.subtitle = "Бесплатно · входит в договор";
        else
            row.subtitle = formatRublesExact(price.amount) + " за весь срок";
    } else {
        row.subtitle = "Недоступен на выбранное время";
    }
    row.checked = selected != nullptr && !row.takenElsewhere;
    row.enabled = !row.takenElsewhere && available;
    return row;
}

// The removal ignores which main item the entry belongs to, so callers check the row's enabled
// mark first, as the dialog's toggle() does.
void toggleEquipmentCandidate(EquipmentPickerState& state, const InventoryItemRecord& candidate) {
    const std::string key = rentalStoredKey(candidate);
    if (selectedEntryOf(state, key) != nullptr) {
        std::erase_if(state.selected, [&](const InventoryItemRecord& entry) { return rentalStoredKey(entry) == key; });
    } else {
        state.selected.push_back(equipmentEntryForCandidate(state, candidate));
    }
    // Removing the second of three entries leaves the ordinals 1 and 3, hence the new numbering
    // after a removal as well as after an addition.
    state.selected = numberRepeatedInventoryItems(std::move(state.selected));
}

std::string equipmentPickerSummary(const EquipmentPickerInput& input, const EquipmentPickerState& state) {
    Money total;
    // Asks for each price again at every call, because a toggle can change the ordinals of entries
    // that stay selected.
    for (const InventoryItemRecord& entry : state.selected) total += priceOf(input, entry).amount;
    return "Выбрано: " + std::to_string(state.selected.size()) + " · " + formatRublesExact(total);
}

}  // namespace nurv
