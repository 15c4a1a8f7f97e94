#pragma once
// The built-in price list of items whose category is not managed in the
// category registry, and the item classifiers it prices by (SUP boards,
// child seats, children's bikes). The rental screens show the same prices.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// False for a category id; else true when category, category name and name
// mention a SUP board.
bool isSupItem(const InventoryItemRecord& item);
// False for a category id; else true for has_child_seat or a seat word in
// category and category name.
bool isChildSeatItem(const InventoryItemRecord& item);
// False for a category id; else true when category, category name and name
// mention a child.
bool isChildBikeItem(const InventoryItemRecord& item);

// Roubles for the duration and tariff kind. The club flag is the explicit
// one, else the client's club card, else false; SUP boards ignore it.
double builtInRentalItemPrice(const ClientRecord* client, std::optional<bool> clubCardApplied,
                              std::int64_t durationMinutes, const InventoryItemRecord& item,
                              const std::string& tariffKind);

}  // namespace nurv
