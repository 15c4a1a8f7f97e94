#pragma once
// The options of the tariff pickers of the rental and booking forms: the
// category tariffs of a selection and the four SUP presets.

#include "cache/records/inventory_item_record.h"
#include "ui/kit/row_context_action.h"

#include <optional>
#include <vector>

namespace nurv {

// None when no item is a category item. Main items decide (all category
// items when none is main): several categories give "hourly", "daily",
// "night" and "mixed" with their fixed labels; one category gives the
// tariff of the first item's pricing snapshot (its title and
// " · условия проката") followed by the other enabled tariffs of the
// category in registry order. The list may be empty.
std::optional<std::vector<ChoiceOption>> categoryTariffChoices(const std::vector<InventoryItemRecord>& items);

// "sup_day", "sup_daily", "sup_week", "sup_month" with their labels
// ("Дневной · 1000 ₽", …).
std::vector<ChoiceOption> supPresetChoices();

}  // namespace nurv
