#pragma once
// The price of one rented item for a tariff kind and duration as the forms
// show it before anything is saved: by the category tariff for items of a
// registry category, else by the built-in price list.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/text/money.h"
#include "rentals/operations/pricing/tariff_shadow_pricing.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// A category item without a usable tariff raises the StateError
// "Для <category> сначала загрузи действующий тариф."; included extras cost 0.
Money computeRentalItemPrice(const ClientRecord* client, std::int64_t durationMinutes, const InventoryItemRecord& item,
                             const std::string& tariffKind = "hourly",
                             std::optional<bool> clubCardApplied = std::nullopt,
                             TariffShadowPricing& shadow = sharedTariffShadowPricing());

}  // namespace nurv
