/*
 * Turns the inventory form into the first server payload of an item and provides the references
 * items are known by. The category is resolved to a reference first, then checked against the
 * registry, and only then is the payload filled in.
 */
#include "inventory/fleet/bike_records.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"

namespace nurv {

// The clock counts microseconds, so 1700000000123456 becomes 1700000000123. The random tail
// separates references made within the same millisecond.
std::string newLocalInventoryRef(const Clock& clock) {
    const std::int64_t millis = clock.now().microsSinceEpoch() / 1000;
    return "vantle_inventory_" + std::to_string(millis) + "_" + randomHexString(8);
}

// A null item, a missing reference and a blank one all give none, so a returned value is always
// usable as an id.
std::optional<std::string> bikeLocalRefOrNull(const InventoryItemRecord* item) {
    if (item == nullptr || !item->local_ref) return std::nullopt;
    std::string ref = trimText(*item->local_ref);
    if (ref.empty()) return std::nullopt;
    return ref;
}

std::string newBikeCategoryReference(const NewBikeInput& item) {
    if (isInventoryCategoryId(item.category)) return item.category;
    return inventoryCategoryKindFromText(item.category + " " + item.category + " " + item.name);
}

Json buildServerBikePayload(const NewBikeInput& item, const std::string& entityId, const std::string& saveTime,
                            const std::optional<InventoryCategoryCatalog>& registry) {
    const std::string reference = newBikeCategoryReference(item);
    std::optional<InventoryCategory> category;
    if (registry) category = findCategoryRegistryEntry(*registry, reference);
    // With no registry loaded, category stays empty, so a category id is refused then too. The
    // check comes before the payload is built.
    if (isInventoryCategoryId(reference) && (!category || !category->enabled))
        throw StateError(kPublishedCategoryNeededText);
    const std::string description = trimText(item.description);
    Json payload = Json::object();
    payload["id"] = entityId;
    payload["name"] = trimText(item.name);
    payload["category"] = reference;
    // A point without an external id is sent as null, the same as no point at all.
    payload["point_id"] = item.point && item.point->external_id ? Json(*item.point->external_id) : Json();
    payload["status"] = "available";
    payload["serial_number"] = nullptr;
    payload["size"] = trimText(item.size);
    payload["has_child_seat"] = item.has_child_seat;
    payload["description"] = description.empty() ? Json() : Json(description);
    // A kind word with no registry entry takes its built-in label instead of a published name.
    payload["price_group"] = category ? category->name : bikePriceGroupLabel(reference);
    payload["photo_id"] = nullptr;
    payload["photo_url"] = nullptr;
    payload["photo_urls"] = Json::array();
    payload["photos"] = Json::array();
    payload["created_at"] = saveTime;
    payload["updated_at"] = saveTime;
    payload["revision"] = 1;
    return payload;
}

}  // namespace nurv
