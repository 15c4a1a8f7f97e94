#pragma once
// The built-in price list of items whose category is not managed in the
// category registry, and the item classifiers it prices by (SUP boards,
// child seats, children's bikes). The one list of the system: the legacy
// estimates of the rental screens price with it too.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/text/money.h"

#include <cstdint>
#include <functional>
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
// one, else the client's club card, else false; SUP boards ignore it. The
// first hour of an hourly rental is firstHourPrice when given (the legacy
// estimate of a category item takes it from the category's tariff), else
// builtInFirstHourPrice.
Money builtInRentalItemPrice(const ClientRecord* client, std::optional<bool> clubCardApplied,
                             std::int64_t durationMinutes, const InventoryItemRecord& item,
                             const std::string& tariffKind, const std::function<Money()>& firstHourPrice = {});
// A SUP board for the kind (trimmed, lower-cased) and duration: the day
// 1000, 24 hours 1500 and 1000 for every further started day, the week
// 6000, the month 12000; a daily word chooses by the started days.
Money builtInSupPrice(const std::string& tariffKind, std::int64_t durationMinutes);
// The first hour of an hourly rental of an item that is not a SUP board.
Money builtInFirstHourPrice(const InventoryItemRecord& item, bool club);

}  // namespace nurv
