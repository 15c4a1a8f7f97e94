#pragma once
// Values the rental edit flow and the correction builder read back from
// stored rentals: item statuses, the open records, flags written as text,
// the deposit of a stored payload, the canonical form of a correction
// payload, and the inventory item a rental record stands for.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/json.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include <string>
#include <vector>

namespace nurv {

// "returned", "cancelled", "completed" or "active".
std::string normalizeRentalItemStatus(const Json& value);
// Open records; a record without a group id only once per id.
std::vector<RentalRecord> openRentalsForEdit(const std::vector<RentalRecord>& records);
// A boolean itself; else "1", "true", "yes", "on" (trimmed, any case).
bool isTruthyText(const Json& value);
// Status, amount (StateError "Сумма залога в кэше некорректна." when
// broken), methods and local times of the payload's deposit.
RentalDepositState depositStateFromPayload(const Json& payload);
// The inventory item by id, else by name, seen through the record's
// snapshot; else a substitute built from the record.
InventoryItemRecord inventoryItemForRental(const RentalRecord& record,
                                           const std::vector<InventoryItemRecord>& inventory);

}  // namespace nurv
