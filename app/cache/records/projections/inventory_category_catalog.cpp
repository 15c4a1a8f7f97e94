/*
 * Builds the inventory category catalogue from JSON, checks it, and writes it back. Parsing runs
 * from the outside in, and each level first checks keys and types, then hands plain values to a
 * construct or make function that holds the rules: a variant checks itself, a category checks its
 * variants against its own audience, and the catalogue checks what spans categories. A breach is
 * reported by exception, so no partly checked object is returned. The functions near the end
 * handle a separate tariff catalogue with its own version key, and strip one key from catalogue
 * JSON.
 */
#include "cache/records/projections/inventory_category_catalog.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_rentals.h"

#include <QString>

#include <regex>
#include <set>
#include <utility>

namespace nurv {

namespace {

const char* const kCatalogMalformed = "Некорректные категории инвентаря.";
const char* const kCatalogVersion = "Сервер не поддерживает категории этой версии.";
const char* const kCatalogDuplicates = "Некорректная версия или повторяющиеся категории.";
const char* const kBikeInTwoVariants = "Единица инвентаря может иметь только одну особую цену.";
const char* const kAccessoryParent = "Допоборудованию нужна действующая основная категория.";
const char* const kCategoryMalformed = "Некорректная категория.";
const char* const kCategoryName = "Проверь название категории (до 80 символов).";
const char* const kCategoryEquipment = "Проверь настройки комплектации категории.";
const char* const kCategoryParent = "Некорректная основная категория допоборудования.";
const char* const kCategoryTariff = "Тариф не соответствует категории или имеет некорректный идентификатор.";
const char* const kCategoryVariants = "Проверь особые цены категории.";
const char* const kVariantMalformed = "Некорректная особая цена.";
const char* const kVariantName = "Проверь название особой цены (до 80 символов).";
const char* const kVariantBikes = "Проверь единицы инвентаря особой цены.";

// These limits are inclusive, as the checks compare with `>`: 64 categories pass and 65 are
// refused.
constexpr std::size_t kMaxCategories = 64;
constexpr std::size_t kMaxTariffs = 32;
constexpr std::size_t kMaxVariants = 16;
constexpr std::size_t kMaxVariantBikes = 500;
constexpr std::int64_t kMaxIncludedQuantity = 100;

// The condition is evaluated before the call, so any guard it needs must stand inside it, to the
// left of what it protects. Several callers put a set insertion into the condition: the test for a
// duplicate is also what records the value for the next round.
void refuse(bool breach, const char* text) {
    if (breach) throw FormatError(text);
}

// The whitespace class of ECMAScript regular expressions.
bool isScriptWhitespace(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0d) || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
           c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

// Control characters, zero-width and direction marks and other invisible format characters: two
// names differing only in these would look the same on screen.
bool isHiddenCharacter(char16_t c) {
    return c <= 0x1f || (c >= 0x7f && c <= 0x9f) || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2060 && c <= 0x206f) || c == 0xfeff;
}

// The id is "ct_" followed by 1 to 29 lower-case letters, digits or underscores, so 4 to 32
// characters in all; "ct_" alone does not fit. The audience must be equal, with no fallback to the
// standard one.
bool tariffFitsCategory(const TariffDefinition& tariff, NurvRentalTariffAudience audience) {
    static const std::regex pattern("^ct_[a-z0-9_]{1,29}$");
    return tariff.audience == audience && std::regex_match(tariff.id, pattern);
}

std::vector<TariffDefinition> parseTariffList(const Json& list) {
    std::vector<TariffDefinition> tariffs;
    for (const Json& item : list) tariffs.push_back(parseTariffDefinition(item));
    return tariffs;
}

Json tariffListJson(const std::vector<TariffDefinition>& tariffs) {
    Json list = Json::array();
    for (const TariffDefinition& tariff : tariffs) list.push_back(tariffDefinitionToJson(tariff));
    return list;
}

// Finds unknown keys only. A missing key passes, so callers test for the required ones themselves.
bool keysWithin(const Json& object, const std::set<std::string>& allowed) {
    for (const auto& entry : object.items()) {
        if (!allowed.count(entry.key())) return false;
    }
    return true;
}

}  // namespace

// Ignores case and surrounding blanks, so " SUP " counts as sup. Every id that is not one of the
// two special kinds, custom ids included, falls to the standard audience.
NurvRentalTariffAudience tariffAudienceForCategoryKind(std::string_view categoryId) {
    const std::string kind = toLowerText(trimText(categoryId));
    if (kind == "child") return NurvRentalTariffAudience::childBike;
    if (kind == "sup") return NurvRentalTariffAudience::sup;
    return NurvRentalTariffAudience::standard;
}

bool isValidCatalogName(const std::string& name) {
    const QString text = QString::fromStdString(name);
    // The size is in UTF-16 units, so a character outside the basic plane, such as an emoji,
    // counts as two of the 80.
    if (text.isEmpty() || text.size() > 80) return false;
    bool previousBlank = true;  // a leading blank is refused like a double one
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isScriptWhitespace(c)) {
            // A plain space between two visible characters is the one blank allowed: "A B" passes,
            // while "A  B", " A" and a tab or no-break space anywhere are refused.
            if (c != u' ' || previousBlank) return false;
            previousBlank = true;
            continue;
        }
        if (isHiddenCharacter(c)) return false;
        previousBlank = false;
    }
    // Still set after the last character when the name ends in a space, which is refused here.
    return !previousBlank;
}

// Demands 1 to 32 tariffs with distinct ids, at least one of them enabled. It throws
// TariffValidationError where the category rules around it throw FormatError, so callers have to
// expect both. Ids are compared exactly as written.
TariffCatalogue validateCategoryTariffs(const std::vector<TariffDefinition>& tariffs) {
    if (tariffs.empty() || tariffs.size() > kMaxTariffs) throw TariffValidationError();
    bool anyEnabled = false;
    std::set<std::string> ids;
    for (const TariffDefinition& tariff : tariffs) {
        anyEnabled = anyEnabled || tariff.enabled;
        if (!ids.insert(tariff.id).second) throw TariffValidationError();
    }
    if (!anyEnabled) throw TariffValidationError();
    return tariffs;
}

CategoryPriceVariant constructCategoryPriceVariant(std::string id, std::string name,
                                                   std::vector<TariffDefinition> tariffs,
                                                   std::vector<std::string> bikeIds) {
    // Only lower-case hex digits are accepted, here and in the unit ids. One unit therefore cannot
    // enter twice under different spellings, and the plain text comparison below is enough to find
    // repeats.
    static const std::regex idPattern("^pv_[0-9a-f]{12}$");
    static const std::regex uuidPattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    refuse(!std::regex_match(id, idPattern) || !isValidCatalogName(name), kVariantName);
    CategoryPriceVariant variant;
    variant.tariffs = validateCategoryTariffs(tariffs);
    refuse(bikeIds.size() > kMaxVariantBikes, kVariantBikes);
    std::set<std::string> seen;
    for (const std::string& bikeId : bikeIds) {
        // An empty list passes: a variant may exist before any unit is assigned to it.
        refuse(!std::regex_match(bikeId, uuidPattern) || !seen.insert(bikeId).second, kVariantBikes);
    }
    variant.id = std::move(id);
    variant.name = std::move(name);
    variant.bike_ids = std::move(bikeIds);
    return variant;
}

// Takes the fields by value and moves them into the result only after the last check. Whether the
// parent exists is not decided here, since that takes the whole catalogue;
// makeInventoryCategoryCatalog does it.
InventoryCategory constructInventoryCategory(InventoryCategoryFields fields) {
    refuse(!isInventoryCategoryReference(fields.id) || !isValidCatalogName(fields.name), kCategoryName);
    InventoryCategory category;
    category.tariffs = validateCategoryTariffs(fields.tariffs);
    const bool accessory = fields.parent_category_id.has_value();
    // The two settings exclude each other by role: the equipment prompt belongs to a main
    // category, the included quantity to an accessory. Presence alone counts, so an accessory with
    // the prompt set to false is refused too.
    refuse(accessory && fields.equipment_prompt_enabled.has_value(), kCategoryEquipment);
    refuse(!accessory && fields.included_quantity.has_value(), kCategoryEquipment);
    // Without a quantity the test stops at the first operand and nothing is dereferenced. 0 and
    // 100 pass, -1 and 101 are refused.
    refuse(
        fields.included_quantity && (*fields.included_quantity < 0 || *fields.included_quantity > kMaxIncludedQuantity),
        kCategoryEquipment);
    if (accessory) {
        const std::string& parent = *fields.parent_category_id;
        // The built-in kinds are always main categories, and a category cannot be its own parent.
        refuse(isInventoryCategoryKind(fields.id) || parent == fields.id || !isInventoryCategoryReference(parent),
               kCategoryParent);
    }
    // Taken from the category's own id, also for an accessory: the parent's kind has no influence
    // on which tariffs fit.
    const NurvRentalTariffAudience audience = tariffAudienceForCategoryKind(fields.id);
    for (const TariffDefinition& tariff : category.tariffs)
        refuse(!tariffFitsCategory(tariff, audience), kCategoryTariff);
    refuse(accessory && !fields.price_variants.empty(), kCategoryVariants);
    refuse(fields.price_variants.size() > kMaxVariants, kCategoryVariants);
    std::set<std::string> variantIds;
    std::set<std::string> variantNames;
    for (const CategoryPriceVariant& variant : fields.price_variants) {
        // Names are compared in lower case, so "Promo" and "promo" clash within one category.
        // Other categories may use the same variant name.
        refuse(!variantIds.insert(variant.id).second || !variantNames.insert(toLowerText(variant.name)).second,
               kCategoryVariants);
        // Checked here because constructCategoryPriceVariant does not know which category, and so
        // which audience, its tariffs will serve.
        for (const TariffDefinition& tariff : variant.tariffs) {
            refuse(!tariffFitsCategory(tariff, audience), kCategoryVariants);
        }
    }
    // The moves empty `fields`, so a new check that reads it belongs above this line.
    category.id = std::move(fields.id);
    category.name = std::move(fields.name);
    category.enabled = fields.enabled;
    category.parent_category_id = std::move(fields.parent_category_id);
    category.equipment_prompt_enabled = fields.equipment_prompt_enabled;
    category.included_quantity = fields.included_quantity;
    category.price_variants = std::move(fields.price_variants);
    return category;
}

InventoryCategoryCatalog makeInventoryCategoryCatalog(std::vector<InventoryCategory> categories,
                                                      std::int64_t revision) {
    // Revision 0 is reserved for the empty catalogue; a higher revision may be empty as well.
    refuse(revision < 0 || categories.size() > kMaxCategories || (revision == 0 && !categories.empty()),
           kCatalogDuplicates);
    std::set<std::string> ids;
    // A name has to be unique only beside its siblings: the key pairs the parent id with the
    // lower-cased name, and main categories share the empty parent. "Helmet" may stand under two
    // parents, but "Helmet" and "helmet" under one are refused.
    std::set<std::pair<std::string, std::string>> names;
    for (const InventoryCategory& category : categories) {
        refuse(!ids.insert(category.id).second, kCatalogDuplicates);
        refuse(!names.emplace(category.parent_category_id.value_or(""), toLowerText(category.name)).second,
               kCatalogDuplicates);
    }
    // One set for the whole catalogue, so a unit is also refused when its two variants belong to
    // different categories.
    std::set<std::string> variantBikes;
    for (const InventoryCategory& category : categories) {
        for (const CategoryPriceVariant& variant : category.price_variants) {
            for (const std::string& bikeId : variant.bike_ids) {
                refuse(!variantBikes.insert(bikeId).second, kBikeInTwoVariants);
            }
        }
    }
    // The parent lookup searches a catalogue, so this one is filled first. That also lets an
    // accessory stand before its parent in the list.
    InventoryCategoryCatalog catalog;
    catalog.revision = revision;
    catalog.categories = std::move(categories);
    for (const InventoryCategory& category : catalog.categories) {
        if (!category.parent_category_id) continue;
        const std::optional<InventoryCategory> parent =
            findCategoryRegistryEntry(catalog, *category.parent_category_id);
        // The parent must be found and must not be an accessory itself, which limits nesting to
        // one level. An enabled accessory needs an enabled parent; a disabled one may stay under a
        // disabled parent.
        refuse(!parent || parent->parent_category_id || (category.enabled && !parent->enabled), kAccessoryParent);
    }
    return catalog;
}

InventoryCategoryCatalog parseInventoryCategoryCatalog(const Json& value) {
    refuse(!value.is_object(), kCatalogMalformed);
    const auto schema = value.find("schema_version");
    const auto revision = value.find("revision");
    const auto categories = value.find("categories");
    // The order of the operands matters: the end iterator must not be dereferenced, and the type
    // is tested before the value is read. A version written as 1.0 is not an integer and is
    // refused.
    refuse(schema == value.end() || !schema->is_number_integer() || schema->get<std::int64_t>() != 1, kCatalogVersion);
    refuse(revision == value.end() || !revision->is_number_integer(), kCatalogVersion);
    refuse(categories == value.end() || !categories->is_array(), kCatalogVersion);
    // "operation_id" is tolerated but not read, so it does not reach the catalogue or the JSON
    // written from it.
    refuse(!keysWithin(value, {"schema_version", "revision", "categories", "operation_id"}), kCatalogVersion);
    std::vector<InventoryCategory> parsed;
    for (const Json& item : *categories) parsed.push_back(parseInventoryCategory(item));
    return makeInventoryCategoryCatalog(std::move(parsed), revision->get<std::int64_t>());
}

InventoryCategory parseInventoryCategory(const Json& value) {
    refuse(!value.is_object(), kCatalogMalformed);
    refuse(!keysWithin(value, {"id", "name", "enabled", "tariffs", "parent_category_id", "equipment_prompt_enabled",
                               "included_quantity", "price_variants"}),
           kCategoryMalformed);
    // For a missing key the answer is `optional`; a key that is present must have the right type.
    // An optional key holding null is therefore refused and not treated as absent.
    const auto typed = [&value](const char* key, bool (Json::*test)() const noexcept, bool optional) {
        const auto found = value.find(key);
        if (found == value.end()) return optional;
        return ((*found).*test)();
    };
    refuse(!typed("parent_category_id", &Json::is_string, true) ||
               !typed("equipment_prompt_enabled", &Json::is_boolean, true) ||
               !typed("included_quantity", &Json::is_number_integer, true) ||
               !typed("price_variants", &Json::is_array, true) || !typed("id", &Json::is_string, false) ||
               !typed("name", &Json::is_string, false) || !typed("enabled", &Json::is_boolean, false) ||
               !typed("tariffs", &Json::is_array, false),
           kCategoryMalformed);
    // From here on every key read is known to exist with its type, so at() and get() do not fail
    // on the category's own fields.
    InventoryCategoryFields fields;
    fields.id = value.at("id").get<std::string>();
    fields.name = value.at("name").get<std::string>();
    fields.enabled = value.at("enabled").get<bool>();
    fields.tariffs = parseTariffList(value.at("tariffs"));
    if (value.contains("parent_category_id"))
        fields.parent_category_id = value.at("parent_category_id").get<std::string>();
    // Left unset when the key is absent, since constructInventoryCategory tells an unset value
    // from false.
    if (value.contains("equipment_prompt_enabled")) {
        fields.equipment_prompt_enabled = value.at("equipment_prompt_enabled").get<bool>();
    }
    if (value.contains("included_quantity")) {
        fields.included_quantity = value.at("included_quantity").get<std::int64_t>();
    }
    if (value.contains("price_variants")) {
        for (const Json& item : value.at("price_variants")) {
            fields.price_variants.push_back(parseCategoryPriceVariant(item));
        }
    }
    return constructInventoryCategory(std::move(fields));
}

CategoryPriceVariant parseCategoryPriceVariant(const Json& value) {
    refuse(!value.is_object(), kCatalogMalformed);
    refuse(!keysWithin(value, {"id", "name", "tariffs", "bike_ids"}), kVariantMalformed);
    // All four keys are required here, so unlike the helper in parseInventoryCategory a missing
    // key fails.
    const auto has = [&value](const char* key, bool (Json::*test)() const noexcept) {
        const auto found = value.find(key);
        return found != value.end() && ((*found).*test)();
    };
    refuse(!has("id", &Json::is_string) || !has("name", &Json::is_string) || !has("tariffs", &Json::is_array) ||
               !has("bike_ids", &Json::is_array),
           kVariantMalformed);
    std::vector<std::string> bikeIds;
    for (const Json& bikeId : value.at("bike_ids")) {
        // The array test above says nothing about the elements, so each is tested before it is
        // read as text.
        refuse(!bikeId.is_string(), kVariantMalformed);
        bikeIds.push_back(bikeId.get<std::string>());
    }
    return constructCategoryPriceVariant(value.at("id").get<std::string>(), value.at("name").get<std::string>(),
                                         parseTariffList(value.at("tariffs")), std::move(bikeIds));
}

Json categoryPriceVariantToJson(const CategoryPriceVariant& variant) {
    // Starts as an explicit array so that a variant without units is written as [] and not as
    // null, which parseCategoryPriceVariant would refuse.
    Json bikeIds = Json::array();
    for (const std::string& bikeId : variant.bike_ids) bikeIds.push_back(bikeId);
    return Json::object({{"id", variant.id},
                         {"name", variant.name},
                         {"tariffs", tariffListJson(variant.tariffs)},
                         {"bike_ids", bikeIds}});
}

Json inventoryCategoryToJson(const InventoryCategory& category) {
    Json out = Json::object({{"id", category.id}, {"name", category.name}, {"enabled", category.enabled}});
    // Unset fields are left out and not written as null, because parseInventoryCategory refuses
    // null for them.
    if (category.parent_category_id) out["parent_category_id"] = *category.parent_category_id;
    if (category.equipment_prompt_enabled) out["equipment_prompt_enabled"] = *category.equipment_prompt_enabled;
    if (category.included_quantity) out["included_quantity"] = *category.included_quantity;
    out["tariffs"] = tariffListJson(category.tariffs);
    // Left out when empty; the parser reads a missing list as no variants, so nothing is lost on
    // the way back.
    if (!category.price_variants.empty()) {
        Json variants = Json::array();
        for (const CategoryPriceVariant& variant : category.price_variants) {
            variants.push_back(categoryPriceVariantToJson(variant));
        }
        out["price_variants"] = variants;
    }
    return out;
}

Json inventoryCategoryCatalogToJson(const InventoryCategoryCatalog& catalog) {
    Json categories = Json::array();
    for (const InventoryCategory& category : catalog.categories)
        categories.push_back(inventoryCategoryToJson(category));
    // The version written must stay the one parseInventoryCategoryCatalog accepts, or written
    // catalogues could no longer be read.
    return Json::object({{"schema_version", 1}, {"revision", catalog.revision}, {"categories", categories}});
}

Json encodeTariffCatalogJson(const TariffCatalogue& tariffs) {
    return Json::object({{"catalog_version", 1}, {"tariffs", tariffListJson(tariffs)}});
}

TariffCatalogue parseTariffCatalogJson(const Json& value) {
    // Whatever breaks (the shape, a tariff, the catalogue rules), the section
    // as a whole is refused with the one catalogue error.
    try {
        if (!value.is_object()) throw TariffValidationError();
        requireExactKeys(value, {"catalog_version", "tariffs"});
        const Json& version = value.at("catalog_version");
        const Json& list = value.at("tariffs");
        // The version test stands before the comparison so that a text or fraction is refused
        // without being converted.
        if (!version.is_number_integer() || version.get<std::int64_t>() != 1 || !list.is_array())
            throw TariffValidationError();
        std::vector<TariffDefinition> tariffs;
        for (const Json& tariff : list) tariffs.push_back(parseTariffDefinition(tariff));
        return validateCategoryTariffs(tariffs);
    } catch (const TariffValidationError&) {
        // An exception thrown from a handler is not caught by the handlers beside it, so the new
        // error leaves the function. Errors outside these three types, such as running out of
        // memory, pass through unchanged.
        throw TariffCatalogInvalidError();
    } catch (const FormatError&) {
        throw TariffCatalogInvalidError();
    } catch (const Json::exception&) {
        throw TariffCatalogInvalidError();
    }
}

// Works on a copy and expects no valid catalogue: parts of an unexpected shape are skipped and
// returned as they came.
Json withoutShowOnSite(const Json& catalogJson) {
    Json copy = catalogJson;
    // contains() must come before the subscript: on a non-const object, operator[] would add a
    // null entry for a missing key and so change the copy. The same holds for "tariffs" below.
    if (!copy.is_object() || !copy.contains("categories") || !copy["categories"].is_array()) return copy;
    for (Json& category : copy["categories"]) {
        if (!category.is_object() || !category.contains("tariffs") || !category["tariffs"].is_array()) continue;
        for (Json& tariff : category["tariffs"]) {
            // Erasing a key that is not there does nothing, so only the object type needs testing.
            if (tariff.is_object()) tariff.erase("show_on_site");
        }
    }
    return copy;
}

}  // namespace nurv
