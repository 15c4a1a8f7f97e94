#pragma once
// The working copy that the category rental details dialog edits: tariffs,
// the equipment prompt, the free quantity of an accessory, price variants;
// the merging of the tariff and price variant editors' answers, and the
// settings map the dialog answers with.

#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/json.h"
#include "rentals/operations/rules/tariff_summary.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct CategoryRentalDetailsInput {
    std::string id;
    std::string name;
    std::optional<std::string> parentCategoryId;  // set for an accessory category
    Json settings = Json::object();               // "tariffs", "equipment_prompt_enabled", ...
};

struct CategoryUnit {
    std::string id;
    std::string name;
    std::optional<std::int64_t> inventory_number;
};

// What the tariff editor answers when it is not cancelled.
struct TariffDialogResult {
    bool deleted = false;
    TariffFormValues values;
};
// (main category, audience, the tariff or none) -> answer, none when cancelled.
using TariffEditor = std::function<std::optional<TariffDialogResult>(bool, NurvRentalTariffAudience,
                                                                     const std::optional<TariffDefinition>&)>;

struct SpecialPriceVariantEditorResult {
    bool deleted = false;
    CategoryPriceVariant variant;
};
// (variant or none, tariffs, audience, units, unit id -> name of the price
// variant that holds it) -> answer, none when cancelled.
using PriceVariantEditor = std::function<std::optional<SpecialPriceVariantEditorResult>(
    const std::optional<CategoryPriceVariant>&, const std::vector<TariffDefinition>&, NurvRentalTariffAudience,
    const std::vector<CategoryUnit>&, const std::map<std::string, std::string>&)>;
using CategoryUnitsLoader = std::function<std::vector<CategoryUnit>(const std::string& categoryId)>;

struct CategoryRentalDetailsState {
    std::vector<TariffDefinition> tariffs;
    std::optional<bool> equipmentPrompt;
    std::string includedQuantityText;
    std::vector<CategoryPriceVariant> priceVariants;
    std::optional<std::vector<CategoryUnit>> units;  // loaded when first needed
    std::string errorText;
    // Under the accessory's free quantity: why it is refused.
    std::optional<std::string> includedQuantityRefusal;
};

// The refusal of an accessory's free quantity: none for an empty field or a
// whole number from 0 to 100 (readTypedQuantity), else "Бесплатно — от 0 до
// 100 штук.".
std::optional<std::string> includedQuantityRefusal(const std::string& text);

// Reads the stored settings; a broken tariff or variant raises its reader's
// error.
CategoryRentalDetailsState categoryRentalDetailsState(const CategoryRentalDetailsInput& input);
// Units with an id, by inventory number (none last).
std::vector<CategoryUnit> orderedCategoryUnits(std::vector<CategoryUnit> units);

// Applies the tariff editor's answer for `changed` (none: a new tariff,
// given `newAudience`) to a working list: replaced, appended or removed.
// The failure's text ("Тариф не сохранён: …"), the list unchanged, or none.
std::optional<std::string> applyTariffAnswer(std::vector<TariffDefinition>& tariffs,
                                             NurvRentalTariffAudience newAudience,
                                             const std::optional<TariffDefinition>& changed,
                                             const TariffDialogResult& answer);
// Applies the tariff editor's answer for `changed` (none: a new tariff).
void mergeTariffAnswer(CategoryRentalDetailsState& state, const CategoryRentalDetailsInput& input,
                       const std::optional<TariffDefinition>& changed, const TariffDialogResult& answer);
// Unit id -> name over every variant but the one with `changedId`.
std::map<std::string, std::string> unitOwnersExcept(const CategoryRentalDetailsState& state,
                                                    const std::optional<std::string>& changedId);
// A returned variant takes its units away from every other variant.
void mergePriceVariantAnswer(CategoryRentalDetailsState& state, const std::optional<std::string>& changedId,
                             const SpecialPriceVariantEditorResult& answer);
// The settings map, or none with the error text or the quantity's refusal
// set.
std::optional<Json> saveCategoryRentalDetails(CategoryRentalDetailsState& state,
                                              const CategoryRentalDetailsInput& input);

}  // namespace nurv
