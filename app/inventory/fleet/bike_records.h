#pragma once
// The records an inventory card save turns its form into: the `bikes`
// payload of a new item on the current backend, the local reference of an
// item the legacy server does not know yet, and the entity id an item is
// written under.

#include "cache/records/inventory_item_record.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kBikeEntityType = "bikes";
inline constexpr const char* kPublishedCategoryNeededText =
    "Загрузи опубликованную категорию перед добавлением инвентаря.";
inline constexpr const char* kBikeWithoutEntityIdText = "Bike does not have a new API entity id";

// The five keys the server owns for partner bikes: never sent, the stored
// values always kept.
inline constexpr const char* kPartnerOwnedBikeKeys[] = {"partner_id", "partner_name", "partner_share_bps",
                                                        "partner_terms_version", "minimum_duration_hours"};

// The fields of the inventory card a new item is made of.
struct NewBikeInput {
    std::string name;
    std::string category;  // a category id, a kind word or free text
    std::optional<RentalPoint> point;
    std::string size;
    bool has_child_seat = false;
    std::string description;
};

// "vantle_inventory_" + milliseconds since the epoch + "_" + 8 hex digits.
std::string newLocalInventoryRef(const Clock& clock);

// The item's trimmed local_ref when it is not empty (its entity id on the
// current backend), else none.
std::optional<std::string> bikeLocalRefOrNull(const InventoryItemRecord* item);

// The category reference of a new item: an inventory category id as it is,
// else the kind of "<category> <category> <name>".
std::string newBikeCategoryReference(const NewBikeInput& item);

// The payload of a new `bikes` entity. An inventory category id missing from
// the registry, or disabled there, raises StateError
// kPublishedCategoryNeededText; a kind word needs no registry.
Json buildServerBikePayload(const NewBikeInput& item, const std::string& entityId, const std::string& saveTime,
                            const std::optional<InventoryCategoryCatalog>& registry);

}  // namespace nurv
