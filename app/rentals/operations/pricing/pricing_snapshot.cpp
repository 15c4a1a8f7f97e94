/*
 * Freezes everything a category price was derived from into one JSON object, and picks a tariff id
 * for a kind. The builder checks each input before it writes a key, so a caller gets a full
 * snapshot or an exception. It accepts only the exact code of the kind, whereas
 * resolveCategoryTariffId goes through looser matches. Code that prices the item later reads the
 * stored tariff, parent category, included quantity and ordinal back from the snapshot, so these
 * key names must stay in step with their readers.
 */
#include "rentals/operations/pricing/pricing_snapshot.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "rentals/operations/pricing/category_tariff_code.h"
#include "rentals/operations/pricing/inventory_category_document_fingerprint.h"
#include "rentals/operations/pricing/tariff_group_for_category.h"
#include "rentals/operations/pricing/tariff_price_kopecks.h"

namespace nurv {

namespace {

// 90 days × 24 hours × 60 minutes.
constexpr std::int64_t kMaxMinutes = 129600;
// One million roubles.
constexpr std::int64_t kMaxGrossKopecks = 100000000;
constexpr std::int64_t kMicrosPerMinute = 60000000;

const char* const kCategoryUnavailable = "Категория ещё не опубликована или отключена.";

}  // namespace

std::string pricingSnapshotTimeText(const Instant& moment) {
    std::string text = moment.toUtc().toIso8601();
    // A 24-character text ends like 10:00:00.123Z, with milliseconds only. Inserting three zeros
    // before the Z gives .123000Z, so equal moments always have the same text and the digest over
    // them stays stable.
    if (text.size() == 24) text.insert(23, "000");
    return text;
}

PricingSnapshot buildPricingSnapshot(const std::string& bikeId, const std::string& categoryKey, bool clubCardApplied,
                                     const std::string& itemId, const Instant& plannedEnd,
                                     const InventoryCategoryCatalog& registry, const Instant& start,
                                     const std::string& tariffKindOrId, const PricingSnapshotOptions& options) {
    const std::optional<InventoryCategory> category = findCategoryRegistryEntry(registry, categoryKey);
    // A registry with a revision below 1 counts as unpublished, even if the category is in it.
    if (registry.revision < 1 || !category || !category->enabled) throw FormatError(kCategoryUnavailable);
    if (!isLowercaseUuidText(itemId) || !isLowercaseUuidText(bikeId)) throw FormatError(kCategoryUnavailable);

    const std::string code = categoryTariffCode(categoryKey, tariffKindOrId);
    const std::optional<CategoryPriceVariant> variant = tariffGroupForCategory(*category, bikeId);
    // A price variant that applies to the bike replaces the category's own tariffs entirely; a
    // code absent from the variant is not sought in the category.
    const std::vector<TariffDefinition>& candidates = variant ? variant->tariffs : category->tariffs;
    std::optional<TariffDefinition> tariff;
    for (const TariffDefinition& candidate : candidates) {
        // The loop does not stop at a match, so among enabled tariffs with the same id the last
        // one is taken.
        if (candidate.enabled && candidate.id == code) tariff = candidate;
    }
    if (!tariff) throw FormatError("Выбери действующий тариф категории.");

    const bool accessory = category->parent_category_id.has_value();
    const bool mainGiven = options.mainItemId.has_value();
    // A main item is required for a category with a parent and refused for one without. It must
    // also differ from the item itself, so an extra cannot hang on itself.
    if (accessory != mainGiven ||
        (mainGiven && (!isLowercaseUuidText(*options.mainItemId) || *options.mainItemId == itemId))) {
        throw FormatError("Выбери основной предмет проката для допоборудования.");
    }

    const std::int64_t micros = (plannedEnd.toUtc() - start.toUtc()).count();
    // Started minutes count in full: 61 seconds is 61000000 microseconds, and adding 59999999
    // before dividing gives 2 minutes.
    const std::int64_t minutes = micros > 0 ? (micros + kMicrosPerMinute - 1) / kMicrosPerMinute : 0;
    if (micros <= 0 || minutes > kMaxMinutes) throw FormatError("Длительность должна быть от минуты до 90 суток.");
    // The rounded minutes are compared, so 59 minutes 30 seconds fits a fixed term of 60.
    if (tariff->billing_mode == NurvRentalTariffBillingMode::fixedPeriod && minutes != tariff->base_duration_minutes) {
        throw FormatError("Фиксированный тариф должен использовать свой точный срок.");
    }
    const std::int64_t gross = tariffPriceKopecks(*tariff, clubCardApplied, minutes);
    const std::optional<std::int64_t>& included = category->included_quantity;
    const std::optional<std::int64_t>& ordinal = options.equipmentOrdinal;
    // The ordinal goes together with an included quantity: required, from 1 to 10000, when the
    // category has one, and refused when it has none.
    if (included ? (!ordinal || *ordinal < 1 || *ordinal > 10000) : ordinal.has_value()) {
        throw FormatError("Проверь порядковый номер предмета комплекта.");
    }
    // The limit applies to the full tariff price, so an extra that would be stored at 0 can still
    // fail here.
    if (gross > kMaxGrossKopecks) throw FormatError("Стоимость превышает допустимый предел.");

    const Json tariffJson = tariffDefinitionToJson(*tariff);
    Json snapshot = Json::object();
    snapshot["schema_version"] = 1;
    snapshot["registry_revision"] = registry.revision;
    snapshot["category_id"] = category->id;
    snapshot["category_name"] = category->name;
    if (accessory) snapshot["parent_category_id"] = *category->parent_category_id;
    if (mainGiven) snapshot["additional_for_item_id"] = *options.mainItemId;
    snapshot["tariff_id"] = tariff->id;
    // The whole tariff is embedded, not only its id, so the item can be priced again by the same
    // terms after the registry changes.
    snapshot["tariff"] = tariffJson;
    snapshot["tariff_sha256"] = tariffDefinitionFingerprint(*tariff);
    snapshot["item_id"] = itemId;
    snapshot["bike_id"] = bikeId;
    snapshot["start_time"] = pricingSnapshotTimeText(start);
    snapshot["planned_end_time"] = pricingSnapshotTimeText(plannedEnd);
    snapshot["club_card_applied"] = clubCardApplied;
    snapshot["duration_minutes"] = minutes;
    // With 1 included, ordinal 1 is stored as 0 and ordinal 2 at the full price. The check above
    // has made sure that an ordinal exists whenever included does.
    snapshot["gross_amount_kopecks"] = included && *included >= *ordinal ? 0 : gross;
    if (included) {
        snapshot["included_quantity"] = *included;
        snapshot["equipment_ordinal"] = *ordinal;
    }
    if (variant) {
        snapshot["price_variant_id"] = variant->id;
        snapshot["price_variant_name"] = variant->name;
    }
    // This must stay the last key written: the digest covers the object as it stands here, and a
    // key added afterwards would fall outside it.
    if (options.sealed) snapshot["snapshot_sha256"] = inventoryCategoryDocumentFingerprint(snapshot);
    return snapshot;
}

// Tries ever looser matches: the exact code, the code of the kind word, a tariff with the same
// terms as the one named, then the first enabled tariff. Once the category has an enabled tariff,
// some id is therefore returned, even for an unknown kind. Order within the category's tariffs
// decides the last two steps.
std::string resolveCategoryTariffId(const std::optional<std::string>& bikeId, const std::string& categoryKey,
                                    const InventoryCategoryCatalog& registry, const std::string& tariffKind) {
    const std::optional<InventoryCategory> category = findCategoryRegistryEntry(registry, categoryKey);
    if (!category || !category->enabled) throw StateError(kCategoryUnavailable);
    std::vector<TariffDefinition> candidates;
    for (const TariffDefinition& tariff : tariffGroupTariffs(*category, bikeId)) {
        if (tariff.enabled) candidates.push_back(tariff);
    }
    if (candidates.empty()) throw StateError("Для категории нет действующего тарифа.");
    const auto withId = [&](const std::string& id) -> std::optional<std::string> {
        for (const TariffDefinition& tariff : candidates) {
            if (tariff.id == id) return tariff.id;
        }
        return std::nullopt;
    };
    if (std::optional<std::string> id = withId(categoryTariffCode(categoryKey, tariffKind))) return *id;
    // Carries a code over from another category: ct_adult_daily for a child category is not found
    // as such, but its word "daily" leads to ct_child_daily.
    const std::string word = tariffKindWord(tariffKind);
    if (word != "mixed" && !word.empty()) {
        if (std::optional<std::string> id = withId(categoryTariffCode(categoryKey, word))) return *id;
    }
    const std::string wanted = toLowerText(trimText(tariffKind));
    for (const InventoryCategory& other : registry.categories) {
        for (const TariffDefinition& model : other.tariffs) {
            // The kind may be the id of a tariff in any category. The first enabled one found
            // serves as a model, and a candidate with the same billing mode and base duration
            // stands in for it.
            if (!model.enabled || model.id != wanted) continue;
            for (const TariffDefinition& tariff : candidates) {
                if (tariff.billing_mode == model.billing_mode &&
                    tariff.base_duration_minutes == model.base_duration_minutes) {
                    return tariff.id;
                }
            }
            // Only the first model counts; if no candidate has its terms, the search ends here.
            return candidates.front().id;
        }
    }
    return candidates.front().id;
}

}  // namespace nurv
