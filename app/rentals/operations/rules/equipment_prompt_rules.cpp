/*
 * Works out when to offer extra equipment for a rental selection, which items to offer, at what
 * price, and how the answer is merged back. Parent links in the category registry drive the
 * prompting and the candidates, so without a loaded registry nothing is offered. The caller owns
 * the set of prompted keys, which takeItemsNeedingEquipmentPrompt extends so that an item is not
 * asked about again. After the prompt, itemsAfterEquipmentPrompt builds the new selection.
 */
#include "rentals/operations/rules/equipment_prompt_rules.h"

#include "cache/records/projections/inventory_category_registry.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"

#include <map>
#include <utility>

namespace nurv {
namespace {

// Whether an enabled category of the registry names `entry` as its parent.
bool hasEnabledSubCategory(const InventoryCategoryCatalog& registry, const InventoryCategory& entry) {
    for (const InventoryCategory& category : registry.categories) {
        // A category without a parent holds an empty optional, which never equals an id, so
        // top-level categories do not match.
        if (category.enabled && category.parent_category_id == entry.id) return true;
    }
    return false;
}

}  // namespace

bool needsEquipmentPrompt(const InventoryItemRecord& item, const std::set<std::string>& promptedKeys) {
    if (promptedKeys.count(rentalStoredKey(item)) > 0) return false;
    const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry();
    if (!registry) return false;
    const std::optional<InventoryCategory> entry = findCategoryRegistryEntry(*registry, item.category);
    // An unset prompt switch counts as off.
    if (!entry || !entry->equipment_prompt_enabled.value_or(false)) return false;
    return hasEnabledSubCategory(*registry, *entry);
}

std::vector<InventoryItemRecord> takeItemsNeedingEquipmentPrompt(const NewRentalFormValues& form,
                                                                 std::set<std::string>& promptedKeys) {
    std::vector<InventoryItemRecord> needing;
    for (const InventoryItemRecord& item : form.selectedItems) {
        if (needsEquipmentPrompt(item, promptedKeys)) needing.push_back(item);
    }
    // Keys are recorded only after the whole selection is checked, so two entries sharing a key
    // are both returned by this call. The next call with the same set returns neither.
    for (const InventoryItemRecord& item : needing) promptedKeys.insert(rentalStoredKey(item));
    return needing;
}

bool offersEquipmentForSelection(const NewRentalFormValues& form) {
    const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry();
    if (!registry) return false;
    for (const InventoryItemRecord& item : form.selectedItems) {
        // Unlike needsEquipmentPrompt, this ignores the prompt switch and earlier prompts; an
        // enabled subcategory of a main item's category is enough.
        if (isEquipmentItem(item)) continue;
        const std::optional<InventoryCategory> entry = findCategoryRegistryEntry(*registry, item.category);
        if (entry && hasEnabledSubCategory(*registry, *entry)) return true;
    }
    return false;
}

std::vector<InventoryItemRecord> equipmentPromptMainItems(const NewRentalFormValues& form) {
    std::vector<InventoryItemRecord> mains;
    for (const InventoryItemRecord& item : form.selectedItems) {
        if (!isEquipmentItem(item)) mains.push_back(item);
    }
    return mains;
}

bool isEquipmentCandidate(const InventoryItemRecord& bike, const std::set<std::string>& parentCategories) {
    const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry();
    if (!registry) return false;
    const std::optional<InventoryCategory> entry = findCategoryRegistryEntry(*registry, bike.category);
    // The match goes one level up: an item qualifies through its category's direct parent, not
    // through a grandparent.
    return entry && entry->parent_category_id && parentCategories.count(*entry->parent_category_id) > 0;
}

std::vector<InventoryItemRecord> equipmentCandidates(const NewRentalFormValues& form) {
    std::set<std::string> parents;
    // Without main items the set stays empty and no bike at the point can qualify.
    for (const InventoryItemRecord& item : equipmentPromptMainItems(form)) parents.insert(item.category);
    std::vector<InventoryItemRecord> candidates;
    for (const InventoryItemRecord& bike : bikesAtFormPoint(form)) {
        if (isEquipmentCandidate(bike, parents)) candidates.push_back(bike);
    }
    return candidates;
}

Money equipmentCandidatePrice(const NewRentalFormValues& form, const ClientRecord* client, bool clubCardApplied,
                              const InventoryItemRecord& item) {
    // The candidate is priced for the form's present period and kind, so a price obtained before
    // either changes no longer fits.
    return computeRentalItemPrice(client, formDurationMinutes(form.start, form.end, form.tariffKind), item,
                                  form.tariffKind, clubCardApplied);
}

std::vector<InventoryItemRecord> numberRepeatedInventoryItems(std::vector<InventoryItemRecord> entries) {
    std::map<std::pair<std::string, std::string>, std::int64_t> counts;
    for (InventoryItemRecord& entry : entries) {
        if (!entry.selection_key) continue;
        // A new counter starts at 0 and is raised before use, so numbering begins at 1. Three
        // entries with the same key and category get 1, 2 and 3, while another category under that
        // key starts again at 1. Entries without a key keep the ordinal they had.
        entry.equipment_ordinal = ++counts[{*entry.selection_key, entry.category}];
    }
    return entries;
}

std::vector<InventoryItemRecord> itemsAfterEquipmentPrompt(const NewRentalFormValues& form,
                                                           const std::vector<InventoryItemRecord>& returned) {
    // Starting from the main items drops the equipment chosen earlier, so the returned list
    // replaces it and must also contain the extras to keep. Main items stay without a new
    // availability check.
    std::vector<InventoryItemRecord> items = equipmentPromptMainItems(form);
    for (const InventoryItemRecord& item : returned) {
        // Availability is judged against the form as passed in, not against the list being built,
        // so returned items are not checked against each other here.
        if (bikeAvailableInForm(form, item)) items.push_back(item);
    }
    return items;
}

}  // namespace nurv
