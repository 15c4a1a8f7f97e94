#pragma once
// Whether a bike or other inventory item can be rented out now.

#include "cache/records/inventory_item_record.h"

namespace nurv {

// The status, trimmed and lower-cased, is empty, "free" or "available".
bool isInventoryItemAvailable(const InventoryItemRecord& item);

}  // namespace nurv
