/*
 * Turns a category's special price into an editable state and the edited state back into a
 * CategoryPriceVariant. The presence of state.edited separates changing a special price from
 * creating one, both for the starting values and for the id. The submit step throws on the first
 * failed check and leaves the state unchanged.
 */
#include "rentals/tariffs/special_price_variants.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/rules/tariff_summary.h"
#include "rentals/tariffs/tariff_form.h"

#include <algorithm>

namespace nurv {

SpecialPriceVariantEditorState specialPriceEditorState(const std::optional<CategoryPriceVariant>& edited,
                                                       const std::vector<TariffDefinition>& categoryTariffs) {
    SpecialPriceVariantEditorState state;
    state.edited = edited;
    state.name = edited ? edited->name : std::string();
    state.tariffs = edited ? edited->tariffs : categoryTariffs;
    // The set drops repeated unit ids and keeps them sorted, and submitting hands them on in that
    // order.
    if (edited) state.selectedUnits.insert(edited->bike_ids.begin(), edited->bike_ids.end());
    return state;
}

CategoryPriceVariant submitSpecialPriceVariant(const SpecialPriceVariantEditorState& state) {
    const std::string name = collapseWhiteSpace(state.name);
    if (name.empty()) throw FormatError("Назови особую цену, например «Премиум».");
    if (std::none_of(state.tariffs.begin(), state.tariffs.end(), [](const TariffDefinition& t) { return t.enabled; }))
        throw FormatError("Нужен хотя бы один действующий тариф.");
    // An edited special price keeps its id; a new one gets a fresh random id on every submit.
    return constructCategoryPriceVariant(
        state.edited ? state.edited->id : newPriceVariantId(), name, state.tariffs,
        std::vector<std::string>(state.selectedUnits.begin(), state.selectedUnits.end()));
}

std::string newPriceVariantId() { return "pv_" + randomHexText(12); }

}  // namespace nurv
