/*
 * Fills the part editor from a stock record, builds its category choices, and writes the card back
 * as a cached entity. A save starts in saveShopPartCard, which supplies the quantity, and goes on
 * to savePartCardOnNext. That settles the entity id, reads the cached record, checks the quantity
 * against it, lays the card's fields over the cached payload and hands the result to
 * writeCatalogEntity. Stock never changes on this path: a differing quantity stops the save before
 * anything is written.
 */
#include "stock/catalog/part_card.h"

#include "cache/goods/part_categories.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/rental_money.h"
#include "stock/lines/stock_lines.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nurv {

namespace {

constexpr const char* kPartCardEntityType = "parts";

// The part's stock (partStockValue) as a whole number, 0 when none.
std::int64_t cachedPartQuantity(const Json& payload) { return parseLooseInteger(partStockValue(payload)); }

// Leading and trailing blanks go and inner runs become one space, so text of blanks alone comes
// out empty and `add` below drops it.
std::string collapseBlanks(const std::string& text) { return joinTexts(splitAtWhiteSpace(text), " "); }

}  // namespace

PartCardInputs partCardInputsOf(const PartStockRecord& part, std::optional<RentalPoint> point) {
    PartCardInputs inputs;
    inputs.selectedPart = part;
    inputs.name = part.name;
    inputs.article = part.sku;
    inputs.category = partDisplayCategory(part);
    inputs.description = part.description;
    // Plain digits without the grouping the price fields have: 1500 gives "1500" here but "1 500"
    // as a price.
    inputs.quantity = std::to_string(part.quantity);
    // The stored prices to the kopeck, as the other money fields write them
    // ("1 500", "149,60"): a save of the card unchanged keeps them.
    inputs.purchasePrice = formatFieldAmount(part.purchase_price);
    inputs.sellingPrice = formatFieldAmount(part.selling_price);
    inputs.selectedPoint = std::move(point);
    return inputs;
}

PartCardInputs emptyPartCardInputs(std::optional<RentalPoint> point) {
    PartCardInputs inputs;
    inputs.selectedPoint = std::move(point);
    return inputs;
}

std::vector<std::string> categoryChoicesWithDefault(const std::vector<PartStockRecord>& parts,
                                                    const std::vector<std::string>& workspaceList, bool fromCatalog) {
    // The delivered list is taken as it stands: `parts` is not consulted, and names are neither
    // collapsed nor checked for repeats.
    if (fromCatalog) {
        std::vector<std::string> choices = workspaceList;
        if (std::find(choices.begin(), choices.end(), kNoPartCategory) == choices.end())
            choices.emplace_back(kNoPartCategory);
        return choices;
    }
    std::vector<std::string> names;
    std::set<std::string> taken;
    const auto add = [&](const std::string& raw) {
        std::string name = collapseBlanks(raw);
        if (name.empty()) return;
        // The key only serves the comparison and the collapsed spelling is what gets listed. With
        // "Тормоза" taken, a later "тормоза" is dropped.
        if (!taken.insert(foldYo(toLowerText(name))).second) return;
        names.push_back(std::move(name));
    };
    // The workspace's names go first and in their own order, so their spelling wins over that of
    // the parts.
    for (const std::string& name : workspaceList) add(name);
    std::vector<std::string> displayed;
    displayed.reserve(parts.size());
    for (const PartStockRecord& part : parts) displayed.push_back(partDisplayCategory(part));
    // Names differing only in case compare equal, and the stable sort leaves them in the parts'
    // order, which decides the spelling kept.
    std::stable_sort(displayed.begin(), displayed.end(), [](const std::string& a, const std::string& b) {
        return compareUtf16(toLowerText(a), toLowerText(b)) < 0;
    });
    for (const std::string& name : displayed) add(name);
    return names;
}

bool findPartByCatalogReference(const PartStockRecord& part, const std::string& recordId, bool fromNextEngine) {
    // Without this an empty id would match every part that has no `local_ref`, since that reads as
    // empty text below.
    if (recordId.empty()) return false;
    if (fromNextEngine) return trimText(part.local_ref.value_or(std::string())) == recordId;
    // Compared as text, so "7" names part 7 but "07" does not.
    return std::to_string(part.id) == recordId;
}

std::string savePartCardOnNext(CatalogCardRepository& store, const std::string& category, const std::string& name,
                               const std::optional<RentalPoint>& point, std::int64_t quantity,
                               const std::optional<PartStockRecord>& part, Money purchasePrice, Money sellingPrice,
                               const std::string& sku, const std::string& description) {
    if (quantity < 0) throw StateError("Остаток запчасти не может быть отрицательным.");
    EntityCacheStore& cache = store.entityCache();
    std::optional<std::string> entityId;
    if (part) {
        // An edited part must resolve to its entity. Falling through to a fresh id would create a
        // second card beside the first.
        entityId = resolveCatalogEntityId(cache, kPartCardEntityType, part->local_ref, part->id);
        if (!entityId)
            throw StateError(
                "Не удалось найти выбранную запись запчасти в локальном кэше. Обновите список и откройте карточку "
                "заново.");
    } else {
        entityId = generateUuidV4();
    }
    std::optional<CachedEntityRecord> cached = cache.findCachedEntityById(kPartCardEntityType, *entityId);
    // A record marked for deletion counts as absent: the checks, the creation time and the
    // revision below then follow the rules for a new card.
    if (cached && cached->operation == "delete") cached.reset();
    // Always an object, which the keyed reads and writes below rely on.
    const Json cachedPayload = cached && cached->payload.is_object() ? cached->payload : Json::object();
    if (!cached && quantity != 0)
        throw StateError(
            "Новая карточка товара создаётся с нулевым остатком. Поступление оформите отдельной складской "
            "командой.");
    // The cache is the measure, not the part passed in: a card opened at 5 fails to save once the
    // cached stock is 3.
    if (cached && quantity != cachedPartQuantity(cachedPayload))
        throw StateError(
            "Остаток нельзя менять при редактировании карточки. Используйте поступление, списание или пересчёт.");

    const Instant at = store.clock().now();
    const std::string now = at.toUtc().toIso8601();
    // Starting from the cached payload keeps the keys the card does not edit.
    Json payload = cachedPayload;
    payload.erase("_stock_change");
    payload["id"] = *entityId;
    payload["name"] = trimText(name);
    payload["sku"] = trimText(sku);
    payload["category"] = trimText(category);
    payload["description"] = trimText(description);
    // An existing card's stock fields stay untouched.
    if (!cached) payload["qty"] = 0;
    payload["price"] = moneyJsonReal(sellingPrice);
    payload["purchase_price"] = moneyJsonReal(purchasePrice);
    const std::string pointId = point && point->external_id ? trimText(*point->external_id) : std::string();
    // Without a point, or with a blank external id, the cached `point_id` remains.
    if (!pointId.empty()) payload["point_id"] = pointId;
    const Json createdAt = cachedPayload.value("created_at", Json());
    payload["created_at"] =
        cached && createdAt.is_string() && !createdAt.get<std::string>().empty() ? createdAt : Json(now);
    payload["updated_at"] = now;
    // A cached revision 4 is written as 5. The payload and the entity record must carry the same
    // number.
    const std::int64_t revision = cached ? cached->revision + 1 : 1;
    payload["revision"] = revision;
    writeCatalogEntity(store, at, *entityId, kPartCardEntityType, payload, revision);
    return *entityId;
}

std::string saveShopPartCard(CatalogCardRepository& store, const std::string& category, const std::string& name,
                             const std::string& sku, const std::optional<RentalPoint>& point, Money purchasePrice,
                             Money sellingPrice, const std::string& description,
                             const std::optional<PartStockRecord>& part) {
    // A new card gets 0, the only quantity savePartCardOnNext accepts for one.
    const std::int64_t quantity = part ? part->quantity : 0;
    return savePartCardOnNext(store, category, name, point, quantity, part, purchasePrice, sellingPrice, sku,
                              description);
}

}  // namespace nurv
