#pragma once
// Two facts about a bike that the inventory list, the bike card and the
// rental form show alike: whose bike it is, and its latest rental.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// "Свой велосипед" without a partner id, "Партнёр: " and the trimmed
// partner name when there is one, else "Партнёрская техника".
std::string bikeOwnershipLabel(const InventoryItemRecord& item);

// The rental of the bike with the latest of its close, end, start or
// creation time (the first readable of them; none readable: now); the
// first one met wins a tie.
std::optional<RentalRecord> latestRentalOfBike(const InventoryItemRecord& item,
                                               const std::vector<RentalRecord>& rentals,
                                               const Clock& clock = Clock::system());

}  // namespace nurv
