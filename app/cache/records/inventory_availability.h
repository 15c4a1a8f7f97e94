#pragma once
// Whether a bike or other inventory item can be rented out now, and whether
// its status says it is out with a customer.

#include "cache/records/inventory_item_record.h"

#include <string>
#include <string_view>

namespace nurv {

// The status, trimmed and lower-cased, is empty, "free" or "available".
bool isInventoryItemAvailable(const InventoryItemRecord& item);

// The status, trimmed and lower-cased, is "sold" or "sale" or contains
// "продан": the unit left the fleet and counts in none of its totals.
bool isInventoryItemSold(const InventoryItemRecord& item);
// The status, lower-cased, is "written_off" or contains "списан".
bool isWrittenOffStatus(std::string_view status);
// Neither available, nor sold, written off or in repair.
bool isBikeMarkedBusy(const InventoryItemRecord& item);
// The same item with the status "free".
InventoryItemRecord copyBikeAsFree(const InventoryItemRecord& item);

// The status word of a `bikes` payload for a local status (trimmed,
// lower-cased): "available", "rented", "reserved" or "maintenance", any
// other word as it is. The way back is normaliseInventoryStatus.
std::string serverBikeStatus(std::string_view status);

}  // namespace nurv
