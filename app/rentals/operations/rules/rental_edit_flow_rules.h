#pragma once
// Rules of the rental edit flow: who may edit rentals, the point of a
// rental record, and the price of an item after the edit dialog.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The dialog result's fields that decide an item's price.
struct RentalEditPriceTerms {
    std::optional<ClientRecord> client;
    std::int64_t days = 1;
    std::int64_t halfHours = 0;
    std::int64_t hours = 1;
    std::string tariffKind = "hourly";
    std::optional<bool> clubCardApplied;
    bool recalculate = false;
};

// False without a login; true for a super-administrator role word; else
// the edit right of the "rental" section while its access right is on.
bool canEditRentals(const LoginRecord* login);
// The workspace point named by the record, else the current point.
std::optional<RentalPoint> pointByIdOrCurrent(const RentalRecord& record, const std::vector<RentalPoint>& points,
                                              const std::optional<RentalPoint>& currentPoint);
std::int64_t editedRentalDurationMinutes(const RentalEditPriceTerms& result);
// The current price unless the terms are recalculated; then the item's price
// for the terms less the promotion discount of the item id in the stored
// payload's "promotion".
// A discount below 0 or past the bound of money is refused as
// subtractRentalDiscount refuses it.
Money itemPriceForEditedRental(const RentalEditPriceTerms& result, const InventoryItemRecord& item, Money currentPrice,
                               const std::optional<std::string>& discountItemId, const Json& storedPayload);

}  // namespace nurv
