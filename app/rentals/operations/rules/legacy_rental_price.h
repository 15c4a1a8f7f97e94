#pragma once
// Price estimates for items without a category tariff: the SUP
// presets, days, nights and hours of the built-in price list; a
// category-priced item's first hour comes from its category tariff.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nurv {

Money legacyRentalPrice(const ClientRecord* client, std::optional<bool> club, std::int64_t minutes,
                        const InventoryItemRecord& item, std::string_view kind);
// StateError "Тариф категории не загружен." for a category item without an
// applicable tariff.
Money legacyHourlyPrice(const ClientRecord* client, const InventoryItemRecord& item, std::optional<bool> club);
Money supRentalPrice(std::string_view kind, std::int64_t minutes = 1440);

}  // namespace nurv
