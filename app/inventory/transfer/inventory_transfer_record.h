#pragma once
// The move of a free inventory item to another point on the next backend, as
// a business operation of the contract "inventory_transfer.v1": one
// transaction checks the cached bike row (still at the source point, still
// free), writes it at the target point with the next revision and
// `_inventory_transfer`, and stages the operation with its outbox event and
// the revision it expects. A refusal writes nothing; the same operation id
// with the same request is a replay that writes nothing.

#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"

#include <string>

namespace nurv {

class BusinessOperationStore;

inline constexpr const char* kInventoryTransferContract = "inventory_transfer.v1";

void recordInventoryTransfer(BusinessOperationStore& store, const std::string& comment, const InventoryItemRecord& item,
                             Instant occurredAt, const std::string& operationId, const std::string& reason,
                             const RentalPoint& sourcePoint, const RentalPoint& targetPoint);

}  // namespace nurv
