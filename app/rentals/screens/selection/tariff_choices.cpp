/*
 * Builds picker options whose value is a tariff id, a tariff kind or a preset key, paired with the
 * text to show. For a selection it first narrows the items to those that decide, then counts their
 * categories: several lead to fixed general choices, one leads to concrete tariffs from the first
 * item's snapshot and the current registry.
 */
#include "rentals/screens/selection/tariff_choices.h"

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/projections/tariff_definition.h"
#include "core/base/text.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"

#include <set>

namespace nurv {

namespace {

// The "tariff" map of the item's pricing snapshot; none without one or when
// it does not read as a tariff.
std::optional<TariffDefinition> snapshotTariffOfItem(const InventoryItemRecord& item) {
    if (!item.pricing_snapshot || !item.pricing_snapshot->is_object()) return std::nullopt;
    const auto it = item.pricing_snapshot->find("tariff");
    if (it == item.pricing_snapshot->end() || !it->is_object()) return std::nullopt;
    // A snapshot that cannot be read counts as no tariff, so the picker can still offer those of
    // the registry.
    try {
        return parseTariffDefinition(*it);
    } catch (const TariffDefinitionInvalid&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::vector<ChoiceOption>> categoryTariffChoices(const std::vector<InventoryItemRecord>& items) {
    // These pointers refer into `items` and stay valid because the vector is not changed during
    // the call.
    std::vector<const InventoryItemRecord*> categoryItems;
    std::vector<const InventoryItemRecord*> mainItems;
    for (const InventoryItemRecord& item : items) {
        if (!itemHasCategoryReference(item)) continue;
        categoryItems.push_back(&item);
        if (!isEquipmentItem(item)) mainItems.push_back(&item);
    }
    const std::vector<const InventoryItemRecord*>& deciding = mainItems.empty() ? categoryItems : mainItems;
    // None tells the caller that categories play no part here, unlike an empty list, which means a
    // category without a tariff to offer.
    if (deciding.empty()) return std::nullopt;
    std::set<std::string> categories;
    for (const InventoryItemRecord* item : deciding) categories.insert(item->category);
    if (categories.size() > 1) {
        return std::vector<ChoiceOption>{
            {QStringLiteral("hourly"), QStringLiteral("Почасовой · тарифы категорий")},
            {QStringLiteral("daily"), QStringLiteral("Посуточный · тарифы категорий")},
            {QStringLiteral("night"), QStringLiteral("Ночь · тарифы категорий")},
            {QStringLiteral("mixed"), QStringLiteral("Основные / сохранённые тарифы категорий")},
        };
    }
    // The order of the selection matters from here on: only the first deciding item's snapshot is
    // read, even if others of the category carry different ones.
    const InventoryItemRecord& first = *deciding.front();
    std::vector<ChoiceOption> choices;
    const std::optional<TariffDefinition> own = snapshotTariffOfItem(first);
    if (own) choices.push_back({toQString(own->id), toQString(own->title + " · условия проката")});
    const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry();
    const std::optional<InventoryCategory> entry =
        registry ? findCategoryRegistryEntry(*registry, first.category) : std::nullopt;
    if (entry) {
        for (const TariffDefinition& tariff : entry->tariffs) {
            // The snapshot's tariff is already at the top, even when the registry has it disabled,
            // so its id is not repeated. With own tariff a and registry a, b (disabled), c the
            // list is a, c.
            if (!tariff.enabled || (own && tariff.id == own->id)) continue;
            choices.push_back({toQString(tariff.id), toQString(tariff.title)});
        }
    }
    return choices;
}

std::vector<ChoiceOption> supPresetChoices() {
    std::vector<ChoiceOption> choices;
    for (const SupPreset& preset : supPresets()) {
        choices.push_back({toQString(preset.key), toQString(preset.label)});
    }
    return choices;
}

}  // namespace nurv
