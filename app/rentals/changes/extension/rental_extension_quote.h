#pragma once
// The local quote of extending a running rental on its contract's terms: the
// planned end moves by whole tariff steps, each open item is priced again by
// the tariff fixed at issue, and the finished items keep their recorded
// price. Read from the entity cache in one transaction; nothing is stored.

#include "core/base/instant.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

struct RentalExtensionQuote {
    Instant startTime;          // UTC
    Instant currentPlannedEnd;  // UTC
    Instant newPlannedEnd;      // UTC
    std::int64_t stepMinutes = 0;
    int periods = 0;
    Money currentTotal;
    // One line per open item, priced for the new end.
    std::vector<RentalItemPriceLine> lines;
    std::string tariffTitle;
    // The recorded prices of the items already finished.
    Money returnedAmount;
};

// Whole minutes from the start to the new end, in hours.
double rentalQuoteHours(const RentalExtensionQuote& quote);
// The finished items' amount plus every line's price, to the kopeck.
Money rentalQuoteTotal(const RentalExtensionQuote& quote);
// The new total less the current one, to the kopeck.
Money remainingAmountDue(const RentalExtensionQuote& quote);

// The quote inside the caller's transaction; StateErrors with the texts a
// person reads.
RentalExtensionQuote computeRentalExtensionQuote(SqliteDatabase& tx, int periods, const std::string& rentalId);

// Checks the periods and the rental's server UUID, then computes the quote in
// one transaction of the store's main database.
RentalExtensionQuote requestRentalExtension(BusinessOperationStore& store, int periods, const std::string& rentalId);

}  // namespace nurv
