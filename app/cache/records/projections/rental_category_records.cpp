/*
 * Converts a rental category to a catalogue record and back, with the rental settings nested as
 * the record's properties. Both directions go through the settings map: categoryRentalSettings
 * writes it, and withCategoryRentalSettings reads it onto a category's identity fields. Reading
 * ends in constructInventoryCategory, so a category built from a record or an edited map passes
 * through the same construction step.
 */
#include "cache/records/projections/rental_category_records.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"
#include "core/json/loose_json.h"

namespace nurv {

Json categoryRentalSettings(const InventoryCategory& category) {
    Json tariffs = Json::array();
    for (const TariffDefinition& tariff : category.tariffs) tariffs.push_back(tariffDefinitionToJson(tariff));
    Json variants = Json::array();
    for (const CategoryPriceVariant& variant : category.price_variants)
        variants.push_back(categoryPriceVariantToJson(variant));
    Json settings = Json::object();
    settings["tariffs"] = tariffs;
    if (category.equipment_prompt_enabled) settings["equipment_prompt_enabled"] = *category.equipment_prompt_enabled;
    if (category.included_quantity) settings["included_quantity"] = *category.included_quantity;
    settings["price_variants"] = variants;
    return settings;
}

// Only id, name, enabled and parent come from the given category. A setting that is missing from
// the map or has the wrong JSON type is left at its default in the new category and does not fall
// back to the old value, so a caller must pass the complete map, not just the changes.
InventoryCategory withCategoryRentalSettings(const InventoryCategory& category, const Json& settings) {
    InventoryCategoryFields fields;
    fields.id = category.id;
    fields.name = category.name;
    fields.enabled = category.enabled;
    fields.parent_category_id = category.parent_category_id;
    if (const auto it = settings.find("tariffs"); it != settings.end() && it->is_array())
        for (const Json& tariff : *it) fields.tariffs.push_back(parseTariffDefinition(tariff));
    if (const auto it = settings.find("equipment_prompt_enabled"); it != settings.end() && it->is_boolean())
        fields.equipment_prompt_enabled = it->get<bool>();
    // Accepts JSON integers only: 2 is taken, while 2.0 or "2" leaves the quantity unset.
    if (const auto it = settings.find("included_quantity"); it != settings.end() && it->is_number_integer())
        fields.included_quantity = it->get<std::int64_t>();
    if (const auto it = settings.find("price_variants"); it != settings.end() && it->is_array())
        for (const Json& variant : *it) fields.price_variants.push_back(parseCategoryPriceVariant(variant));
    return constructInventoryCategory(std::move(fields));
}

Json rentalCategoryCatalogueRecord(const InventoryCategory& category) {
    // A category without a parent still writes parent_id, as null, which the reader below takes as
    // no parent.
    return Json{{"id", category.id},
                {"title", category.name},
                {"enabled", category.enabled},
                {"parent_id", category.parent_category_id ? Json(*category.parent_category_id) : Json(nullptr)},
                {"system", false},
                {"properties", categoryRentalSettings(category)}};
}

InventoryCategory inventoryCategoryOfCatalogueRecord(const Json& record) {
    // Only a record that is not an object is refused here. A missing or non-text id or title turns
    // into an empty text and is passed on to the construction step.
    if (!record.is_object()) throw FormatError("Запись категории не прочитана.");
    InventoryCategory base;
    const auto text = [&record](const char* key) {
        const auto it = record.find(key);
        return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    base.id = text("id");
    base.name = text("title");
    // Without a boolean the default of InventoryCategory stays in force.
    if (const auto it = record.find("enabled"); it != record.end() && it->is_boolean()) base.enabled = it->get<bool>();
    if (const auto it = record.find("parent_id"); it != record.end() && it->is_string())
        base.parent_category_id = it->get<std::string>();
    return withCategoryRentalSettings(base, jsonMapField(record, "properties"));
}

}  // namespace nurv
