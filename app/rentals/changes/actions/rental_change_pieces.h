#pragma once
// The pieces that the close, partial return, reopen, payment change and
// deletion flows share: the item price lines with their allocation and bike
// revisions, the refund and replay keys, the partner close hours and the
// staleness of contract intents. Whether a rental is still untouched is
// rental_lifecycle_snapshot.h's, over the rentals' one untouched rule.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/cached_entity_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Each row id once, the first occurrence kept, in order.
std::vector<RentalRecord> distinctRentalRowsById(const std::vector<RentalRecord>& rows);

// After a deletion: clears the selected rental when its group id, trimmed and
// in any case, is the deleted rental's id; true when it was cleared. A blank
// id clears nothing.
bool clearSelectedRentalIfDeleted(std::optional<RentalRecord>& selected, std::string_view deletedRentalId);

// "rental:<id>|revision:<n>|items:<sorted ids>|kopecks:<refund>".
std::string rentalRefundOperationKey(std::string_view rentalId, std::int64_t revision, std::vector<std::string> itemIds,
                                     Money refund);
// The terminal's key of a card refund: "rental:<id>|items:<sorted ids>|
// kopecks:<refund>", without the revision, so that a retry after a sync
// changed the rental asks the terminal with the same key and the money
// leaves once.
std::string rentalCardRefundKey(std::string_view rentalId, std::vector<std::string> itemIds, Money refund);

// None when the rental has a contract map and every allocated amount equals
// its stored price to the kopeck (same non-zero count); else the hours.
std::optional<double> partnerCloseHours(const std::vector<Money>& allocated, bool hasContractMap,
                                        const std::vector<Money>& storedPrices, double elapsedHours);

// The revision (above 0) of the bike whose server id matches, any case;
// StateError "Не найдена актуальная версия велосипеда. Нажмите «Синх» и
// повторите." otherwise.
std::int64_t requireCurrentBikeRevision(const std::vector<InventoryItemRecord>& bikes, std::string_view bikeId);

// One line per item row: the allocated amount, else the cached price; with
// `withBikeRevisions` the bike's current revision. An allocation of another
// length: StateError "Не удалось распределить сумму по позициям проката.".
std::vector<RentalItemPriceLine> buildRentalItemPriceLines(const std::vector<CachedEntityRecord>& items,
                                                           const std::optional<std::vector<Money>>& allocation,
                                                           bool withBikeRevisions = false,
                                                           const std::vector<InventoryItemRecord>& bikes = {});

// An additional item (its pricing snapshot names the item it is for), or,
// with a contract map, a partner item.
bool hasPartnerOrAdditionalItems(const std::vector<Json>& items, const Json& rentalContract);
// "completed", "closed" or "returned".
bool isClosedItemStatus(const Json& payload);
// "paid" or "partial", else "unpaid".
std::string normalizeBookingPaymentStatus(std::string_view status);

// The fields that tell a replayed partial close from a different one, the
// item ids trimmed, lower-cased and sorted.
Json partialCloseReplayKey(const Json& payload);

}  // namespace nurv
