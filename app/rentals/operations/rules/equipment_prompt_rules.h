#pragma once
// Which chosen items the new-rental form asks extras for (helmets, seats and
// other items of sub-categories), once per item and form, and which bikes
// at the form's point are such extras.

#include "core/text/money.h"
#include "rentals/operations/rules/rental_form_bikes.h"

#include <set>
#include <string>
#include <vector>

namespace nurv {

// Not yet prompted, its category has the prompt on, and an enabled category
// names it as parent.
bool needsEquipmentPrompt(const InventoryItemRecord& item, const std::set<std::string>& promptedKeys);
// The selected items that need the prompt; their keys join the prompted keys.
std::vector<InventoryItemRecord> takeItemsNeedingEquipmentPrompt(const NewRentalFormValues& form,
                                                                 std::set<std::string>& promptedKeys);
// Whether a selected main item's category has an enabled sub-category in the
// registry, so that the form offers «Допоборудование».
bool offersEquipmentForSelection(const NewRentalFormValues& form);
// The selected items that are not extras.
std::vector<InventoryItemRecord> equipmentPromptMainItems(const NewRentalFormValues& form);
// A bike at the form's point whose category's parent is one of the parents.
bool isEquipmentCandidate(const InventoryItemRecord& bike, const std::set<std::string>& parentCategories);
// The bikes at the form's point that are extras of the main items' categories.
std::vector<InventoryItemRecord> equipmentCandidates(const NewRentalFormValues& form);
// The price the prompt shows for an extra: the form's client, length, tariff
// kind and club card choice.
Money equipmentCandidatePrice(const NewRentalFormValues& form, const ClientRecord* client, bool clubCardApplied,
                              const InventoryItemRecord& item);
// Copies in the same order whose running numbers (equipment ordinals) are
// counted anew: the n-th entry with a given main item key (selection key)
// and category gets n. Entries without a main item key are left as they are.
std::vector<InventoryItemRecord> numberRepeatedInventoryItems(std::vector<InventoryItemRecord> entries);
// The main items followed by the returned extras that are free in the form.
std::vector<InventoryItemRecord> itemsAfterEquipmentPrompt(const NewRentalFormValues& form,
                                                           const std::vector<InventoryItemRecord>& returned);

}  // namespace nurv
