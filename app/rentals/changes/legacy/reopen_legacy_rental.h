#pragma once
// The reopen of a closed row against the legacy backend: the row is copied
// as a new active rental of its own group, stored as a pending rental_cache
// row with its bike rented and queued as "rental.create", all in one
// transaction. The old row stays closed.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/records/rental_record.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/main_database.h"

#include <string>

namespace nurv {

struct LegacyRentalReopenContext {
    MainDatabase* database = nullptr;
    LegacyRentalInventoryCache* inventory = nullptr;
    const Clock* clock = nullptr;
};

// The remembered payment type of the last close when not blank, else the
// row's own, else "Наличные".
std::string legacyReopenPaymentType(const std::string& remembered, const RentalRecord& row);

// The new "rental.create" payload of the row, started now, in its key order.
Json legacyReopenedRentalPayload(const RentalRecord& row, bool hasChildSeat, const std::string& paymentType,
                                 const Instant& now, const std::string& groupId);

// Returns the new group id. StateErrors "Нельзя открыть заново: у проката нет
// велосипеда" and "Нельзя открыть заново: велосипед уже занят".
std::string reopenLegacyRentalAsNew(const LegacyRentalReopenContext& context, const std::string& deviceId,
                                    const std::string& rememberedPaymentType, const RentalRecord& row);

}  // namespace nurv
