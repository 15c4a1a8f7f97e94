/*
 * Finds the one tariff that prices a group of items. Items without a category reference are
 * dropped, extras give way to main items, and the rest must share one category. The first
 * remaining item then decides: its frozen snapshot tariff if that fits the kind, else a search of
 * the registry from exact to loose matches. An absent result means the caller has no category
 * price.
 */
#include "rentals/operations/pricing/resolve_category_tariff.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/text.h"
#include "rentals/operations/pricing/category_tariff_code.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"
#include "rentals/operations/pricing/tariff_group_for_category.h"

#include <set>

namespace nurv {

namespace {

bool snapshotHasParent(const InventoryItemRecord& item) {
    return item.pricing_snapshot && item.pricing_snapshot->is_object() &&
           item.pricing_snapshot->contains("parent_category_id");
}

// The snapshot is asked first, so an extra is recognised even with no registry loaded. Without
// either source the item counts as a main one.
bool isExtra(const InventoryItemRecord& item, const std::optional<InventoryCategoryCatalog>& registry) {
    if (snapshotHasParent(item)) return true;
    if (!registry) return false;
    const std::optional<InventoryCategory> category = findCategoryRegistryEntry(*registry, item.category);
    return category && category->parent_category_id.has_value();
}

std::optional<TariffDefinition> firstWithId(const std::vector<TariffDefinition>& tariffs, const std::string& id) {
    for (const TariffDefinition& tariff : tariffs) {
        if (tariff.id == id) return tariff;
    }
    return std::nullopt;
}

// Looks through the categories' own tariffs, not their price variants, and takes the first enabled
// one in registry order.
std::optional<TariffDefinition> registryTemplate(const InventoryCategoryCatalog& registry, const std::string& id) {
    for (const InventoryCategory& category : registry.categories) {
        for (const TariffDefinition& tariff : category.tariffs) {
            if (tariff.enabled && tariff.id == id) return tariff;
        }
    }
    return std::nullopt;
}

}  // namespace

bool itemHasCategoryReference(const InventoryItemRecord& item) { return isInventoryCategoryReference(item.category); }

std::optional<TariffDefinition> resolveCategoryTariff(const std::vector<InventoryItemRecord>& items,
                                                      const std::string& tariffKind) {
    const std::optional<InventoryCategoryCatalog> registry = currentCategoryRegistry();
    std::vector<InventoryItemRecord> referenced;
    for (const InventoryItemRecord& item : items) {
        if (itemHasCategoryReference(item)) referenced.push_back(item);
    }
    std::vector<InventoryItemRecord> mains;
    for (const InventoryItemRecord& item : referenced) {
        if (!isExtra(item, registry)) mains.push_back(item);
    }
    // A bike with a seat is priced by the bike's tariff; seats chosen alone are priced by their
    // own.
    const std::vector<InventoryItemRecord>& left = mains.empty() ? referenced : mains;
    if (left.empty()) return std::nullopt;
    std::set<std::string> categories;
    // Trimming and lower-casing make "Adult" and " adult " one category rather than two.
    for (const InventoryItemRecord& item : left) categories.insert(toLowerText(trimText(item.category)));
    if (categories.size() > 1) return std::nullopt;

    const InventoryItemRecord& item = left.front();
    const std::string code = categoryTariffCode(item.category, tariffKind);
    if (item.pricing_snapshot && item.pricing_snapshot->is_object()) {
        const auto stored = item.pricing_snapshot->find("tariff");
        if (stored != item.pricing_snapshot->end() && stored->is_object()) {
            // Parsing comes before the fit test, so an invalid stored tariff raises even when the
            // kind would have led to the registry.
            TariffDefinition tariff = parseTariffDefinition(*stored);
            // The frozen tariff is kept when it is the one asked for, when the kind is "mixed", or
            // when the kind gave no ct_ code to compare with. A stored ct_adult_hourly with kind
            // "daily" gives ct_adult_daily, so the search moves on to the registry.
            if (tariff.id == code || toLowerText(trimText(tariffKind)) == "mixed" || !code.starts_with("ct_")) {
                return tariff;
            }
        }
    }

    // Only a frozen tariff can price an item while no registry is loaded.
    if (!registry) return std::nullopt;
    const std::optional<InventoryCategory> category = findCategoryRegistryEntry(*registry, item.category);
    if (!category || !category->enabled) return std::nullopt;
    std::vector<TariffDefinition> candidates;
    for (const TariffDefinition& tariff : tariffGroupTariffs(*category, item.local_ref)) {
        if (tariff.enabled) candidates.push_back(tariff);
    }
    if (std::optional<TariffDefinition> byCode = firstWithId(candidates, code)) return byCode;
    // "sup_daily" has no code of its own for an adult bike, but its word "daily" finds
    // ct_adult_daily.
    const std::string word = normaliseCategoryTariffKind(tariffKind);
    if (word != "mixed") {
        if (std::optional<TariffDefinition> byWord = firstWithId(candidates, categoryTariffCode(item.category, word))) {
            return byWord;
        }
    }
    // A kind that is the id of another category's tariff is matched by its terms: the first
    // candidate with equal billing mode and base duration is used.
    if (const std::optional<TariffDefinition> model = registryTemplate(*registry, toLowerText(trimText(tariffKind)))) {
        for (const TariffDefinition& tariff : candidates) {
            if (tariff.billing_mode == model->billing_mode &&
                tariff.base_duration_minutes == model->base_duration_minutes) {
                return tariff;
            }
        }
    }
    // With no match left, the first enabled tariff prices the item, so the order of tariffs in the
    // category matters.
    if (!candidates.empty()) return candidates.front();
    return std::nullopt;
}

}  // namespace nurv
