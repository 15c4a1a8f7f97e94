/*
 * Takes a new rental category from the dialog's first state to a finished InventoryCategory. The
 * state is edited in place, then confirmNewCategoryDialog turns it into a checked result, and
 * newCategoryFromResult builds the category from that. Refusals are thrown, and nothing is saved
 * here.
 */
#include "rentals/tariffs/new_category_form.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"
#include "rentals/operations/rules/tariff_summary.h"

namespace nurv {

std::vector<InventoryCategory> enabledMainCategories(const std::optional<InventoryCategoryCatalog>& catalog) {
    std::vector<InventoryCategory> mains;
    if (!catalog) return mains;
    for (const InventoryCategory& category : catalog->categories)
        if (category.enabled && !category.parent_category_id) mains.push_back(category);
    return mains;
}

NewCategoryFormState newCategoryFormState(const std::optional<std::string>& mainCategoryId) {
    NewCategoryFormState state;
    state.tariff = tariffFormTextsFor(std::nullopt);
    state.tariff.title = "Основной тариф";
    state.extras = mainCategoryId.has_value();
    state.mainCategoryId = mainCategoryId;
    return state;
}

void setNewCategoryExtras(NewCategoryFormState& state, bool extras, const std::vector<InventoryCategory>& mains) {
    if (mains.empty()) return;
    state.extras = extras;
    // A choice made earlier survives switching extras off and on; the result takes it over only
    // while extras is on.
    if (extras && !state.mainCategoryId) state.mainCategoryId = mains.front().id;
}

NewCategoryResult confirmNewCategoryDialog(const NewCategoryFormState& state) {
    NewCategoryResult result;
    result.name = collapseWhiteSpace(state.name);
    if (result.name.empty()) throw FormatError("Укажите название категории.");
    // The fixed values go into a copy, so the dialog's own texts stay as typed if a check throws.
    TariffFormTexts tariff = state.tariff;
    tariff.billingMode = NurvRentalTariffBillingMode::startedPeriods;
    tariff.finishTime.clear();
    tariff.bookingAllowed = !state.extras;
    tariff.shownOnSite = true;
    result.tariff = validateTariffForm(tariff);
    // Checked after the name and the tariff, so their messages come first.
    if (state.extras && !state.mainCategoryId) throw FormatError("Выбери основную категорию допоборудования.");
    if (state.extras) result.mainCategoryId = state.mainCategoryId;
    return result;
}

InventoryCategory newCategoryFromResult(const NewCategoryResult& result) {
    InventoryCategoryFields fields;
    fields.id = newInventoryCategoryId();
    fields.name = result.name;
    fields.enabled = true;
    fields.parent_category_id = result.mainCategoryId;
    // The id must be set before this step, since the tariff's audience is derived from it.
    fields.tariffs = {
        tariffDefinitionCopyWith(result.tariff, tariffAudienceForCategoryKind(fields.id), newCustomTariffCode(), true)};
    return constructInventoryCategory(std::move(fields));
}

std::string newInventoryCategoryId() { return "ic_" + randomHexText(32); }

}  // namespace nurv
