#pragma once
// The rules of the equipment picker "Комплект проката" of the new-rental
// form: the extras (helmets, child seats, … of a subcategory) chosen for
// each main item, how a candidate row reads, the toggle of a candidate and
// the summary line. The first extras of a subcategory per main item may be
// free (the subcategory's free quantity); the price function tells.

#include "cache/records/inventory_item_record.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "core/text/money.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What the form hands the picker; fixed while the picker is open.
struct EquipmentPickerInput {
    std::vector<InventoryItemRecord> mainItems;      // at least one
    std::vector<InventoryItemRecord> candidates;     // extras at the form's point
    std::vector<InventoryItemRecord> currentExtras;  // the form's chosen extras
    InventoryCategoryCatalog catalog;
    // Whether the item can be issued for the form's period.
    std::function<bool(const InventoryItemRecord&)> available;
    // The price of an entry for the whole term; may raise.
    std::function<Money(const InventoryItemRecord&)> price;
};

// The entries are copies of the items whose selection_key is the stored key
// of their main item and whose equipment_ordinal is their running number.
struct EquipmentPickerState {
    std::string currentMainKey;
    std::vector<InventoryItemRecord> selected;
};

// One candidate's check box row.
struct EquipmentCandidateRow {
    std::string key;  // the candidate's stored key
    std::string title;
    std::string subtitle;
    bool checked = false;
    bool enabled = false;
    bool takenElsewhere = false;
};

// The first main item current; the current extras that carry a main item
// key, numbered anew.
EquipmentPickerState equipmentPickerState(const EquipmentPickerInput& input);

// The name, " · №" and the inventory number ("—" without one).
std::string equipmentItemLabel(const InventoryItemRecord& item);

// The selected entry of the candidate, or a new one for the current main
// item numbered after the selected entries of its main item and category.
InventoryItemRecord equipmentEntryForCandidate(const EquipmentPickerState& state, const InventoryItemRecord& candidate);

// The enabled subcategories of the current main item's category, in
// catalog order.
std::vector<InventoryCategory> equipmentSubcategoriesShown(const EquipmentPickerInput& input,
                                                           const EquipmentPickerState& state);

// The candidates of one subcategory, in candidate order.
std::vector<InventoryItemRecord> equipmentCandidatesOf(const EquipmentPickerInput& input,
                                                       const std::string& categoryId);

// "В комплекте бесплатно: N шт. на основной предмет. Остальные — по
// тарифу." for a free quantity above 0, else none.
std::optional<std::string> equipmentFreeQuantityLine(const InventoryCategory& subcategory);

EquipmentCandidateRow equipmentCandidateRow(const EquipmentPickerInput& input, const EquipmentPickerState& state,
                                            const InventoryItemRecord& candidate);

// Removes every selected entry of the candidate, or appends its entry for
// the current main item; then numbers all entries anew.
void toggleEquipmentCandidate(EquipmentPickerState& state, const InventoryItemRecord& candidate);

// "Выбрано: N · S ₽" over the entries of all main items; an entry whose
// price cannot be computed counts 0.
std::string equipmentPickerSummary(const EquipmentPickerInput& input, const EquipmentPickerState& state);

}  // namespace nurv
