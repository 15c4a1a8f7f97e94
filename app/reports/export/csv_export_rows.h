#pragma once
// The rows of the export section's client and inventory lists (row 0 the
// column names), as plain values for the CSV encoder.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/base/json.h"

#include <vector>

namespace nurv {

// "id", "fio", "phone", "card", "passport", "address", "created_at"; the
// name parts that are not blank joined by one blank; "yes" or "no".
Json clientsCsvRows(const std::vector<ClientRecord>& clients);

// "id", "name", "category", "point", "status", "price", "size"; the
// category key of the item, the price as a real number.
Json inventoryCsvRows(const std::vector<InventoryItemRecord>& items);

}  // namespace nurv
