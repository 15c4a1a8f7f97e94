#pragma once
// The validated forms of the inventory category catalog: the constructors
// that refuse a category, special price or catalog breaking a rule (with the
// text the screens show), the strict JSON readers built on them, and the
// JSON writers.

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/projections/tariff_definition.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// A category's or special price's tariff list: 1 to 32 entries, one enabled
// at least, distinct ids.
using TariffCatalogue = std::vector<TariffDefinition>;
// The catalogue rules raise the same textless error as a single tariff.
using TariffValidationError = TariffDefinitionInvalid;

// "child" gives childBike, "sup" gives sup (trimmed, any case), anything else
// standard.
NurvRentalTariffAudience tariffAudienceForCategoryKind(std::string_view categoryId);
// 1 to 80 UTF-16 units, whitespace already collapsed to single blanks and
// trimmed, no control, zero-width, direction or invisible formatting mark.
bool isValidCatalogName(const std::string& name);
TariffCatalogue validateCategoryTariffs(const std::vector<TariffDefinition>& tariffs);

// The constructors check in the documented order and raise FormatError with
// the first breach's text (TariffValidationError for the tariff list).
CategoryPriceVariant constructCategoryPriceVariant(std::string id, std::string name,
                                                   std::vector<TariffDefinition> tariffs,
                                                   std::vector<std::string> bikeIds);
struct InventoryCategoryFields {
    std::string id;
    std::string name;
    bool enabled = true;
    std::vector<TariffDefinition> tariffs;
    std::optional<std::string> parent_category_id;
    std::optional<bool> equipment_prompt_enabled;
    std::optional<std::int64_t> included_quantity;
    std::vector<CategoryPriceVariant> price_variants;
};
InventoryCategory constructInventoryCategory(InventoryCategoryFields fields);
InventoryCategoryCatalog makeInventoryCategoryCatalog(std::vector<InventoryCategory> categories, std::int64_t revision);

// Strict readers of the JSON forms; FormatError (or TariffValidationError).
InventoryCategoryCatalog parseInventoryCategoryCatalog(const Json& value);
InventoryCategory parseInventoryCategory(const Json& value);
CategoryPriceVariant parseCategoryPriceVariant(const Json& value);

// Writers with keys in the fixed order; optional keys only when set.
Json categoryPriceVariantToJson(const CategoryPriceVariant& variant);
Json inventoryCategoryToJson(const InventoryCategory& category);
Json inventoryCategoryCatalogToJson(const InventoryCategoryCatalog& catalog);
// {"catalog_version": 1, "tariffs": [...]}.
Json encodeTariffCatalogJson(const TariffCatalogue& tariffs);
// Reads that object: exactly those two keys, version 1, every tariff read in
// order, then the catalogue rules; TariffCatalogInvalidError otherwise.
TariffCatalogue parseTariffCatalogJson(const Json& value);
// A copy of a catalog JSON without show_on_site in the categories' own
// tariffs (special price tariffs keep it).
Json withoutShowOnSite(const Json& catalogJson);

}  // namespace nurv
