#pragma once
// The items of the rentals being closed, taken together per rental, with the
// total planned at the issue and the total for the time ridden so far.

#include "cache/records/rental_record.h"
#include "core/base/instant.h"
#include "core/text/money.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace nurv {

struct RentalCloseGroup {
    std::vector<RentalRecord> items;
    Money plannedTotal;
    Money actualTotal;
};

// The price of one item for the time ridden until now.
using RentalItemPriceNow = std::function<Money(const RentalRecord& item)>;

// Whole minutes from the start (else creation) to the close time (else now);
// from the creation when the start is not before that end but the creation
// is; 0 without a start.
std::int64_t elapsedRentalMinutes(const RentalRecord& item, const Instant& now);

// Keyed "g:" and the group id, else "id:" and the row id; groups in the order
// of their first item; planned: the prices (negative as 0); actual: the
// prices for the time ridden.
std::vector<RentalCloseGroup> groupRentalItemsForClose(const std::vector<RentalRecord>& items,
                                                       const RentalItemPriceNow& currentPrice);

}  // namespace nurv
