#pragma once
// The special price editor of a category: its starting state and its
// "Готово" checks. Merging the result into the category (a unit moving from
// the special price that held it) is the category details dialog's.

#include "cache/records/projections/inventory_category_registry.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct SpecialPriceVariantEditorState {
    std::optional<CategoryPriceVariant> edited;
    std::string name;
    std::vector<TariffDefinition> tariffs;
    std::set<std::string> selectedUnits;
    std::string error;
};

// The editor's starting state: the special price's name, tariffs and units,
// or for a new one the category's tariffs and no units.
SpecialPriceVariantEditorState specialPriceEditorState(const std::optional<CategoryPriceVariant>& edited,
                                                       const std::vector<TariffDefinition>& categoryTariffs);
// The special price of "Готово": the name collapsed to single blanks, an
// enabled tariff required, the units sorted; FormatError with the message to
// show, TariffValidationError for a tariff list the catalogue rules refuse.
CategoryPriceVariant submitSpecialPriceVariant(const SpecialPriceVariantEditorState& state);
// "pv_" and 12 random lower-case hexadecimal digits.
std::string newPriceVariantId();

}  // namespace nurv
