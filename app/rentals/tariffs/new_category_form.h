#pragma once
// The new rental category dialog's state and its "Создать" checks: a main
// category or an extras subcategory of an enabled main category, with its
// first tariff.

#include "cache/records/projections/inventory_category_registry.h"
#include "rentals/tariffs/tariff_form.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct NewCategoryFormState {
    std::string name;
    TariffFormTexts tariff;  // title "Основной тариф", base 60, step 30
    bool extras = false;
    std::optional<std::string> mainCategoryId;
    std::string error;
};

struct NewCategoryResult {
    std::string name;
    TariffFormValues tariff;
    std::optional<std::string> mainCategoryId;
};

// The enabled main categories of the catalog, in catalog order.
std::vector<InventoryCategory> enabledMainCategories(const std::optional<InventoryCategoryCatalog>& catalog);
// The dialog's starting state; extras on when a main category is given.
NewCategoryFormState newCategoryFormState(const std::optional<std::string>& mainCategoryId);
// The extras check box: the first enabled main category is chosen when none
// is yet. Nothing changes without an enabled main category.
void setNewCategoryExtras(NewCategoryFormState& state, bool extras, const std::vector<InventoryCategory>& mains);
// "Создать": the collapsed name, the tariff checks (started periods, no end,
// booking only for a main category, shown on site), the main category of an
// extras subcategory; FormatError with the message to show.
NewCategoryResult confirmNewCategoryDialog(const NewCategoryFormState& state);

// The category the workspace saves for the result: enabled, a new "ic_" id,
// one enabled tariff with a new "ct_" code. FormatError or
// TariffValidationError when the category rules refuse it.
InventoryCategory newCategoryFromResult(const NewCategoryResult& result);
// "ic_" and 32 random lower-case hexadecimal digits.
std::string newInventoryCategoryId();

}  // namespace nurv
