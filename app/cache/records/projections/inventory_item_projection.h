#pragma once
// The inventory item record of one cached `bikes` entity (bikes, children's
// bikes, child seats, paddle boards).

#include "cache/records/inventory_item_record.h"
#include "cache/records/projections/rental_points_map.h"
#include "cache/store/cached_entity_record.h"

#include <string>
#include <string_view>

namespace nurv {

// Every payload value is read leniently and cannot make the projection fail.
InventoryItemRecord projectInventoryItemRecord(const CachedEntityRecord& row, const RentalPointsByExternalId& points);

// Trimmed and lower-cased; "available" becomes "free", "maintenance"
// becomes "repair".
std::string normaliseInventoryStatus(std::string_view status);

}  // namespace nurv
