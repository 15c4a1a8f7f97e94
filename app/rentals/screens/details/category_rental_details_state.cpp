/*
 * Turns a category's stored JSON settings into an editable working copy, merges the editors'
 * answers into it and turns it back into JSON. categoryRentalDetailsState fills the state once;
 * the merge functions then change it in place, and saveCategoryRentalDetails checks it before it
 * writes anything. Failures reach the dialog as text in the state, not as exceptions, except for
 * those the readers raise on loading. A unit is meant to belong to one price variant at a time,
 * and mergePriceVariantAnswer keeps that so.
 */
#include "rentals/screens/details/category_rental_details_state.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/errors/person_error_text.h"
#include "core/text/typed_decimal.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

// Sort key that stands in for an absent number, so units numbered below it come first: 7, none, 3
// becomes 3, 7, none. It is never written into a unit.
constexpr std::int64_t kMissingInventoryNumber = 1073741824;

}  // namespace

CategoryRentalDetailsState categoryRentalDetailsState(const CategoryRentalDetailsInput& input) {
    CategoryRentalDetailsState state;
    const Json& settings = input.settings;
    // Settings that are not an object give an empty state. Below, a key of the wrong type is
    // passed over in the same way and leaves its default.
    if (!settings.is_object()) return state;
    if (const auto it = settings.find("tariffs"); it != settings.end() && it->is_array()) {
        for (const Json& tariff : *it) state.tariffs.push_back(parseTariffDefinition(tariff));
    }
    if (const auto it = settings.find("equipment_prompt_enabled"); it != settings.end() && it->is_boolean()) {
        state.equipmentPrompt = it->get<bool>();
    }
    // Any value but null is taken over as text with no range check here; for an accessory,
    // includedQuantityRefusal judges it on saving.
    if (const auto it = settings.find("included_quantity"); it != settings.end() && !it->is_null()) {
        state.includedQuantityText = valueTextForm(*it);
    }
    if (const auto it = settings.find("price_variants"); it != settings.end() && it->is_array()) {
        for (const Json& variant : *it) state.priceVariants.push_back(parseCategoryPriceVariant(variant));
    }
    return state;
}

std::vector<CategoryUnit> orderedCategoryUnits(std::vector<CategoryUnit> units) {
    std::erase_if(units, [](const CategoryUnit& unit) { return unit.id.empty(); });
    // The stable sort keeps units without a number, or with equal numbers, in the order they were
    // loaded.
    std::stable_sort(units.begin(), units.end(), [](const CategoryUnit& a, const CategoryUnit& b) {
        return a.inventory_number.value_or(kMissingInventoryNumber) <
               b.inventory_number.value_or(kMissingInventoryNumber);
    });
    return units;
}

std::optional<std::string> applyTariffAnswer(std::vector<TariffDefinition>& tariffs,
                                             NurvRentalTariffAudience newAudience,
                                             const std::optional<TariffDefinition>& changed,
                                             const TariffDialogResult& answer) {
    std::optional<TariffDefinition> result;
    if (!answer.deleted) {
        // The new definition is built before the list is touched, so a refused value returns its
        // text with the list as it was. An edited tariff keeps its audience, code and enabled
        // flag; a new one gets a fresh code and starts enabled.
        try {
            const NurvRentalTariffAudience audience = changed ? changed->audience : newAudience;
            const std::string code = changed ? changed->id : newCustomTariffCode();
            result = tariffDefinitionCopyWith(answer.values, audience, code, changed ? changed->enabled : true);
        } catch (const AppError& error) {
            return std::string("Тариф не сохранён: ") + personErrorText(error);
        } catch (const TariffDefinitionInvalid&) {
            return std::string("Тариф не сохранён: значения тарифа некорректны.");
        }
    }
    // The entry is looked up with == against the copy handed to the editor, not by id. If no entry
    // equals it any more, a deletion does nothing and an edit is appended.
    auto found = changed ? std::find(tariffs.begin(), tariffs.end(), *changed) : tariffs.end();
    if (answer.deleted) {
        if (found != tariffs.end()) tariffs.erase(found);
        return std::nullopt;
    }
    if (found == tariffs.end()) {
        tariffs.push_back(*result);
    } else {
        *found = *result;
    }
    return std::nullopt;
}

void mergeTariffAnswer(CategoryRentalDetailsState& state, const CategoryRentalDetailsInput& input,
                       const std::optional<TariffDefinition>& changed, const TariffDialogResult& answer) {
    const std::optional<std::string> failure =
        applyTariffAnswer(state.tariffs, tariffAudienceForCategoryKind(input.id), changed, answer);
    // Success clears the message left by an earlier failed answer.
    state.errorText = failure.value_or(std::string());
}

std::map<std::string, std::string> unitOwnersExcept(const CategoryRentalDetailsState& state,
                                                    const std::optional<std::string>& changedId) {
    std::map<std::string, std::string> owners;
    for (const CategoryPriceVariant& variant : state.priceVariants) {
        if (changedId && variant.id == *changedId) continue;
        // emplace keeps the first owner: if variants A and B both list unit 2, and A stands first,
        // the result names A.
        for (const std::string& unit : variant.bike_ids) owners.emplace(unit, variant.name);
    }
    return owners;
}

void mergePriceVariantAnswer(CategoryRentalDetailsState& state, const std::optional<std::string>& changedId,
                             const SpecialPriceVariantEditorResult& answer) {
    state.errorText.clear();
    std::vector<CategoryPriceVariant>& variants = state.priceVariants;
    const auto indexOf = [&](const std::string& id) {
        return std::find_if(variants.begin(), variants.end(),
                            [&](const CategoryPriceVariant& v) { return v.id == id; });
    };
    if (answer.deleted) {
        if (changedId) {
            if (const auto it = indexOf(*changedId); it != variants.end()) variants.erase(it);
        }
        return;
    }
    const CategoryPriceVariant& returned = answer.variant;
    const std::set<std::string> taken(returned.bike_ids.begin(), returned.bike_ids.end());
    // Units are taken from the other variants before the answer is stored. With units a, b, c in
    // another variant and b in the answer, that variant is rebuilt with a and c; one that loses
    // nothing is left untouched.
    for (CategoryPriceVariant& other : variants) {
        if (other.id == returned.id) continue;
        std::vector<std::string> left;
        for (const std::string& unit : other.bike_ids) {
            if (taken.count(unit) == 0) left.push_back(unit);
        }
        if (left.size() != other.bike_ids.size()) {
            other = constructCategoryPriceVariant(other.id, other.name, other.tariffs, std::move(left));
        }
    }
    // Without changedId the returned id is still looked up, so an id already in the list is
    // replaced and not doubled.
    const auto at = changedId ? indexOf(*changedId) : indexOf(returned.id);
    if (at == variants.end()) {
        variants.push_back(returned);
    } else {
        *at = returned;
    }
}

std::optional<std::string> includedQuantityRefusal(const std::string& text) {
    if (trimText(text).empty()) return std::nullopt;
    const std::optional<std::int64_t> quantity = readTypedQuantity(text);
    // Both ends are allowed: 0 and 100 pass, while 101, a negative number or unreadable text is
    // refused.
    if (quantity && *quantity >= 0 && *quantity <= 100) return std::nullopt;
    return std::string("Бесплатно — от 0 до 100 штук.");
}

std::optional<Json> saveCategoryRentalDetails(CategoryRentalDetailsState& state,
                                              const CategoryRentalDetailsInput& input) {
    const bool accessory = input.parentCategoryId.has_value();
    std::optional<std::int64_t> included;
    // Both messages are cleared first, so the state shows only what this attempt found. The
    // quantity is checked before the tariffs, and a refusal there ends the attempt.
    state.errorText.clear();
    state.includedQuantityRefusal.reset();
    if (accessory) {
        state.includedQuantityRefusal = includedQuantityRefusal(state.includedQuantityText);
        if (state.includedQuantityRefusal) return std::nullopt;
        if (!trimText(state.includedQuantityText).empty()) included = readTypedQuantity(state.includedQuantityText);
    }
    // none_of is true for an empty list as well, so having no tariffs is refused just like having
    // only disabled ones.
    if (std::none_of(state.tariffs.begin(), state.tariffs.end(), [](const TariffDefinition& t) { return t.enabled; })) {
        state.errorText = "Нужен хотя бы один действующий тариф.";
        return std::nullopt;
    }
    Json tariffs = Json::array();
    for (const TariffDefinition& tariff : state.tariffs) tariffs.push_back(tariffDefinitionToJson(tariff));
    Json settings = Json::object();
    settings["tariffs"] = tariffs;
    // An unset prompt is written as null, while an explicit false stays false. All four keys are
    // written in either case: an accessory gets a null prompt and no variants, a main category a
    // null quantity.
    settings["equipment_prompt_enabled"] = !accessory && state.equipmentPrompt ? Json(*state.equipmentPrompt) : Json();
    settings["included_quantity"] = included ? Json(*included) : Json();
    Json variants = Json::array();
    if (!accessory) {
        for (const CategoryPriceVariant& variant : state.priceVariants) {
            variants.push_back(categoryPriceVariantToJson(variant));
        }
    }
    settings["price_variants"] = variants;
    return settings;
}

}  // namespace nurv
