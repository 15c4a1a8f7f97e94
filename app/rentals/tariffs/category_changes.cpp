#include "rentals/tariffs/category_changes.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "rentals/tariffs/tariff_form.h"

#include <algorithm>
#include <regex>

namespace nurv {

namespace {

bool anyEnabled(const std::vector<TariffDefinition>& tariffs) {
    return std::any_of(tariffs.begin(), tariffs.end(), [](const TariffDefinition& t) { return t.enabled; });
}

std::optional<InventoryCategory> withTariffsIfOneEnabled(const InventoryCategory& category,
                                                         std::vector<TariffDefinition> tariffs) {
    if (tariffs.empty() || !anyEnabled(tariffs)) return std::nullopt;
    CategoryCopyChanges changes;
    changes.tariffs = std::move(tariffs);
    return inventoryCategoryCopyWith(category, changes);
}

}  // namespace

InventoryCategory inventoryCategoryCopyWith(const InventoryCategory& category, const CategoryCopyChanges& changes) {
    InventoryCategoryFields fields;
    fields.id = category.id;
    fields.name = changes.name.value_or(category.name);
    fields.enabled = changes.enabled.value_or(category.enabled);
    fields.tariffs = changes.tariffs.value_or(category.tariffs);
    fields.parent_category_id = category.parent_category_id;
    fields.equipment_prompt_enabled =
        changes.equipmentPromptEnabled ? changes.equipmentPromptEnabled : category.equipment_prompt_enabled;
    fields.included_quantity = changes.includedQuantity ? changes.includedQuantity : category.included_quantity;
    fields.price_variants = category.price_variants;
    return constructInventoryCategory(std::move(fields));
}

std::optional<InventoryCategory> categoryWithTariffEnabled(const InventoryCategory& category,
                                                           const std::string& tariffId, bool enabled) {
    std::vector<TariffDefinition> tariffs = category.tariffs;
    for (TariffDefinition& tariff : tariffs) {
        if (tariff.id != tariffId) continue;
        tariff.enabled = enabled;
        validateTariffDefinition(tariff);
    }
    return withTariffsIfOneEnabled(category, std::move(tariffs));
}

std::optional<InventoryCategory> categoryWithoutTariff(const InventoryCategory& category, const std::string& tariffId) {
    std::vector<TariffDefinition> tariffs = category.tariffs;
    std::erase_if(tariffs, [&tariffId](const TariffDefinition& t) { return t.id == tariffId; });
    return withTariffsIfOneEnabled(category, std::move(tariffs));
}

InventoryCategory categoryWithTariffShownOnSite(const InventoryCategory& category, const std::string& tariffId,
                                                bool shown) {
    std::vector<TariffDefinition> tariffs = category.tariffs;
    for (TariffDefinition& tariff : tariffs) {
        if (tariff.id != tariffId) continue;
        tariff.show_on_site = shown;
        tariff.show_on_site_given = true;
    }
    CategoryCopyChanges changes;
    changes.tariffs = std::move(tariffs);
    return inventoryCategoryCopyWith(category, changes);
}

InventoryCategory categoryWithTariff(const InventoryCategory& category, const TariffDefinition& tariff) {
    std::vector<TariffDefinition> tariffs = category.tariffs;
    const auto same = std::find_if(tariffs.begin(), tariffs.end(),
                                   [&tariff](const TariffDefinition& t) { return t.id == tariff.id; });
    if (same != tariffs.end()) {
        *same = tariff;
    } else {
        tariffs.push_back(tariff);
    }
    CategoryCopyChanges changes;
    changes.tariffs = std::move(tariffs);
    return inventoryCategoryCopyWith(category, changes);
}

std::optional<std::string> categoryBuildRefusalText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TariffValidationError&) {
        return std::string(kTariffNotSavedText);
    } catch (const FormatError& error) {
        return personErrorText(error);
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<std::string> renamedCategoryName(const std::string& text) {
    std::string name = collapseWhiteSpace(text);
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::int64_t> parseIncludedQuantity(const std::string& text) {
    static const std::regex whole("^[0-9]{1,3}$");
    const std::string trimmed = trimText(text);
    if (!std::regex_match(trimmed, whole)) return std::nullopt;
    const std::int64_t quantity = std::stoll(trimmed);
    if (quantity > 100) return std::nullopt;
    return quantity;
}

}  // namespace nurv
