#pragma once
// Whether a bike can be given out for a period: its status word, the rentals
// that are for it and overlap the period; the same-bike test, a bike's key in
// a selection and the coarse category group of a bike.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// "pending", "free", "sold", "written_off", "repair", "reserved", "rented"
// or "other", the first matching row deciding.
std::string bikeAvailabilityStatus(const InventoryItemRecord& bike);
// No pending local change, and free, or rented with an unfinished rental of
// the bike in the list (so its end decides).
bool bikeStatusAllowsRent(const InventoryItemRecord& bike, const std::vector<RentalRecord>& rentals);
// By server UUIDs when both have one, else by ids, else by names.
bool rentalIsForBike(const RentalRecord& rental, const InventoryItemRecord& bike);
// An unfinished rental from its start (else creation) to its planned end,
// else actual end, else one hour; touching ends do not overlap.
bool rentalOverlapsPeriod(const RentalRecord& rental, const Instant& start, const Instant& end);
std::optional<RentalRecord> conflictingRental(const InventoryItemRecord& bike, const std::vector<RentalRecord>& rentals,
                                              const Instant& start, const Instant& end);
bool bikeFreeForPeriod(const InventoryItemRecord& bike, const std::vector<RentalRecord>& rentals, const Instant& start,
                       const Instant& end);
bool isSameBike(const InventoryItemRecord& a, const InventoryItemRecord& b);
// The server UUID, else "local:" and the id.
std::string rentalStoredKey(const InventoryItemRecord& bike);
// An "ic_" id or a registry category name unchanged, else "Сапборды",
// "Прокат детский" or "Прокат взрослый".
std::string categoryGroupLabel(const std::string& key);

}  // namespace nurv
