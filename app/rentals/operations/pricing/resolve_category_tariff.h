#pragma once
// The category tariff that prices a set of chosen items for a tariff kind:
// the tariff frozen in an item's earlier pricing snapshot, else the best
// match among the enabled tariffs of the item's category in the registry.

#include "cache/records/inventory_item_record.h"
#include "cache/records/projections/tariff_definition.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The item's category text is a kind word or an inventory category id.
bool itemHasCategoryReference(const InventoryItemRecord& item);

// Absent when no item has a category reference, when the items span two
// categories, or when the registry holds no usable tariff. A stored snapshot
// tariff that fails the tariff checks raises TariffDefinitionInvalid.
std::optional<TariffDefinition> resolveCategoryTariff(const std::vector<InventoryItemRecord>& items,
                                                      const std::string& tariffKind);

}  // namespace nurv
