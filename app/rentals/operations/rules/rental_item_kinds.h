#pragma once
// What kind of rentable item a record is, as the tariff rules see it:
// category-priced, an extra of a main category, a child bike or seat, a
// SUP board, partner equipment; and an item seen through its pricing
// snapshot.

#include "cache/records/inventory_item_record.h"

#include <optional>
#include <vector>

namespace nurv {

// Its category is a kind word (adult, child, sup) or an "ic_" id.
bool isCategoryTariffItem(const InventoryItemRecord& item);
// The snapshot names a parent category, else the registry entry of its
// category has a parent; false without a registry.
bool isEquipmentItem(const InventoryItemRecord& item);
// Children's bikes by the words of category, category name and name; never
// for an "ic_" category.
bool isChildItem(const InventoryItemRecord& item);
// Partner id set and no "ic_" category; rented by whole days only.
bool isPartnerEquipment(const InventoryItemRecord& item);
bool anySupItem(const std::vector<InventoryItemRecord>& items);
// More than one distinct category among the main category-priced items.
bool spansSeveralCategories(const std::vector<InventoryItemRecord>& items);
// A copy whose category and category name come from the snapshot's
// "category_id" and "category_name" when present, with the snapshot attached.
InventoryItemRecord withPricingSnapshot(const InventoryItemRecord& item, const std::optional<Json>& snapshot);

}  // namespace nurv
