/*
 * Classifies inventory records for the tariff rules by category text, partner id and pricing
 * snapshot. The test for several categories is built on the equipment and category-tariff tests,
 * so a change in either moves it too. An item can first be passed through withPricingSnapshot,
 * which returns a copy and leaves the original untouched, to be judged by its snapshot.
 */
#include "rentals/operations/rules/rental_item_kinds.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/rules/rule_words.h"

#include <set>

namespace nurv {

bool isCategoryTariffItem(const InventoryItemRecord& item) { return isInventoryCategoryReference(item.category); }

bool isEquipmentItem(const InventoryItemRecord& item) {
    // The key's presence is enough here; its value is not looked at, and the registry is then not
    // consulted.
    if (item.pricing_snapshot && item.pricing_snapshot->is_object() &&
        item.pricing_snapshot->contains("parent_category_id")) {
        return true;
    }
    const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry();
    if (!registry) return false;
    const std::optional<InventoryCategory> entry = findCategoryRegistryEntry(*registry, item.category);
    return entry && entry->parent_category_id.has_value();
}

bool isChildItem(const InventoryItemRecord& item) { return isChildBikeItem(item); }

bool isPartnerEquipment(const InventoryItemRecord& item) {
    return item.partner_id && !trimText(*item.partner_id).empty() && !isInventoryCategoryId(item.category);
}

bool anySupItem(const std::vector<InventoryItemRecord>& items) {
    for (const InventoryItemRecord& item : items) {
        if (isSupItem(item)) return true;
    }
    return false;
}

bool spansSeveralCategories(const std::vector<InventoryItemRecord>& items) {
    std::set<std::string> keys;
    for (const InventoryItemRecord& item : items) {
        // Extras are skipped, so a main item rented with its extra still counts as one category.
        if (isEquipmentItem(item) || !isCategoryTariffItem(item)) continue;
        // Keys are trimmed and lower-cased, so a difference in case or outer spaces does not make
        // a second category.
        std::string key = lowerTrim(item.category);
        if (!key.empty()) keys.insert(std::move(key));
    }
    return keys.size() > 1;
}

InventoryItemRecord withPricingSnapshot(const InventoryItemRecord& item, const std::optional<Json>& snapshot) {
    if (!snapshot) return item;
    InventoryItemRecord copy = item;
    // Each field is replaced on its own: a snapshot with only "category_id" keeps the item's old
    // category name. A snapshot that is not an object changes neither, yet is still attached
    // below.
    if (snapshot->is_object()) {
        if (const auto it = snapshot->find("category_id"); it != snapshot->end()) copy.category = valueTextForm(*it);
        if (const auto it = snapshot->find("category_name"); it != snapshot->end()) {
            copy.category_name = valueTextForm(*it);
        }
    }
    copy.pricing_snapshot = *snapshot;
    return copy;
}

}  // namespace nurv
