#pragma once
// A move of spare parts between points on the next backend: a quantity
// leaves the part's card at one point for the card of the same part at
// another (made when the target has none); the move of a whole inventory
// item is `recordInventoryTransfer` of the inventory.
// One transaction checks the cached rows, projects the change and stages
// the business operation with its outbox event; a refusal writes nothing,
// and the same operation id with the same request is a replay that writes
// nothing.

#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class BusinessOperationStore;

inline constexpr const char* kStockTransferContract = "stock_transfer.v1";

// The id a new card at the target point gets: the UUID of the SHA-256 of
// "stock-transfer:<operation id>:<source part id>:<target point id>".
std::string stockTransferDestinationId(const std::string& operationId, const std::string& sourcePartId,
                                       const std::string& targetPointId);

// `destinationCard`: the card of the same part at the target point, none
// for a new one.
void recordStockTransfer(BusinessOperationStore& store, const std::string& comment,
                         const std::optional<PartStockRecord>& destinationCard, Instant occurredAt,
                         const std::string& operationId, std::int64_t quantity, const std::string& reason,
                         const PartStockRecord& part, const RentalPoint& sourcePoint, const RentalPoint& targetPoint);

}  // namespace nurv
