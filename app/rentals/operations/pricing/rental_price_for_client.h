#pragma once
// The hourly price of one bike for a client over whole hours, as the quick
// rental fields of the workspace show it, and its recomputation when the
// client editor's club card switch changes.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// The hours of a typed text: trimmed and read as a whole number; 1 when it
// is not one ("2.5", "3 ч", empty, beyond the range of an int).
std::int64_t quickRentalHours(const std::string& text);

// computeRentalItemPrice of the bike by the hourly tariff over
// max(hours, 1) × 60 minutes with the club card flag (none: the client's
// own). Raises computeRentalItemPrice's StateError for a category bike
// without a loaded tariff.
Money rentalPriceForClient(const InventoryItemRecord& bike, const ClientRecord* client, std::int64_t hours,
                           std::optional<bool> clubCard);

// The new-rental form's duration and price texts that the workspace keeps
// between forms.
struct QuickRentalFields {
    std::string hoursText = "1";
    std::string priceText;
};

// The price text for a changed club card flag: without a bike nothing
// changes; else the price of the bike for the hours text, rounded to whole
// roubles. A price that cannot be computed leaves the text as it was and
// answers the reason; none otherwise.
std::optional<std::string> recomputeRentalPriceForClubCard(QuickRentalFields& fields,
                                                           const std::optional<InventoryItemRecord>& bike,
                                                           const ClientRecord* client, bool clubCard);

}  // namespace nurv
