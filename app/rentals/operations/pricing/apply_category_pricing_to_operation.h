#pragma once
// Category pricing of a rental operation's items inside its transaction:
// every item of a registry-managed category gets a pricing snapshot (kept
// from its stored item or signed intent while nothing it was priced from
// changed), the submitted prices are checked against the snapshots, the
// operation's tariff_type is kept consistent, and the extras rules are
// enforced over the whole rental.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/live_rental_items.h"

#include <optional>
#include <vector>

namespace nurv {

struct CategoryPricingOptions {
    // The stored payload of a signed contract intent; without it the stored
    // business_operations row of the same operation id is the reference.
    std::optional<Json> previousPayload;
    // Only the price preview of an extension skips the price check.
    bool skipPriceCheck = false;
    // A preview whose snapshots are never stored leaves the new ones
    // without their own digest.
    bool unsealedSnapshots = false;
    // The rental's live items as the caller read them in this transaction;
    // without them they are read here when needed.
    const std::vector<LiveRentalItem>* liveItems = nullptr;
    // The rental's live payload as the caller read it in this transaction;
    // without it it is read here.
    const Json* rentalPayload = nullptr;
};

void applyCategoryPricingToOperation(SqliteDatabase& tx, Json& payload, const CategoryPricingOptions& options = {});
// Refuses a newly priced item whose price is not its snapshot's gross amount.
void checkItemPricesAgainstSnapshots(const Json& payload, const std::optional<Json>& rental,
                                     const std::vector<const Json*>& newlyPriced);

}  // namespace nurv
