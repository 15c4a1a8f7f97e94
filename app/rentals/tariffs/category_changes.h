#pragma once
// The changed categories the rental management workspace hands to the
// registry's save: every change is a copy built again through the category
// rules, so a refused change never reaches the server.

#include "cache/records/projections/inventory_category_registry.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kKeepOneEnabledTariffText = "В категории должен остаться хотя бы один действующий тариф.";
inline constexpr const char* kTariffNotSavedText =
    "Тариф не сохранён: срок — от 30 минут до 90 суток, название — до 80 символов.";
inline constexpr const char* kIncludedQuantityRefusedText = "Введи целое число от 0 до 100";

// The fields a copy may replace; unset ones keep their value.
struct CategoryCopyChanges {
    std::optional<std::string> name;
    std::optional<bool> enabled;
    std::optional<std::vector<TariffDefinition>> tariffs;
    std::optional<bool> equipmentPromptEnabled;
    std::optional<std::int64_t> includedQuantity;
};
// FormatError or TariffValidationError when the copy breaks a category rule.
InventoryCategory inventoryCategoryCopyWith(const InventoryCategory& category, const CategoryCopyChanges& changes);

// The copy with that tariff switched; none when no enabled tariff would
// remain (the workspace shows kKeepOneEnabledTariffText).
std::optional<InventoryCategory> categoryWithTariffEnabled(const InventoryCategory& category,
                                                           const std::string& tariffId, bool enabled);
// The copy without that tariff; none when no enabled tariff would remain.
std::optional<InventoryCategory> categoryWithoutTariff(const InventoryCategory& category, const std::string& tariffId);
// The copy with the tariff's show_on_site set, marked as given.
InventoryCategory categoryWithTariffShownOnSite(const InventoryCategory& category, const std::string& tariffId,
                                                bool shown);
// The copy with the tariff in place of the one with its id, else appended.
InventoryCategory categoryWithTariff(const InventoryCategory& category, const TariffDefinition& tariff);

// The notice for a change the category rules refused: kTariffNotSavedText
// for a tariff or tariff list, the rule's message for another category
// rule; none for any other failure (the caller passes it on).
std::optional<std::string> categoryBuildRefusalText(const std::exception_ptr& failure);

// The rename dialog's name: collapsed, none when empty.
std::optional<std::string> renamedCategoryName(const std::string& text);
// The equipment dialog's free quantity: a whole number 0..100, else none.
std::optional<std::int64_t> parseIncludedQuantity(const std::string& text);

}  // namespace nurv
