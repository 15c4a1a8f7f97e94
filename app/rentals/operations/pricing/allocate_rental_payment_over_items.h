#pragma once
// The total of a rental's chosen items and the split of a total over its
// positions in whole kopecks, so that the positions of an operation always
// add up to its total.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The sum of computeRentalItemPrice of each item in order.
Money rentalItemsTotal(const ClientRecord* client, std::int64_t durationMinutes,
                       const std::vector<InventoryItemRecord>& items, const std::string& tariffKind,
                       std::optional<bool> clubCardApplied = std::nullopt);

// One amount per position, in proportion to the prices (equal when all are
// 0); the kopecks left over go to the largest fractional shares, earlier
// positions first among equals. StateError on no positions, a total or a
// price below 0 or past the bound of money.
std::vector<Money> allocateRentalPaymentOverItems(const std::vector<Money>& prices, Money total);

}  // namespace nurv
