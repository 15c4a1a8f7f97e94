#pragma once
// The item, price and title texts of a rental row.

#include "core/text/money.h"
#include "rentals/operations/rules/rental_group.h"

#include <string>

namespace nurv {

// What the rental comes to: its price less what was given back, each
// rental's refunds counted once, in kopecks; never below 0.
Money rentalGroupKeptAmount(const RentalGroup& group);
// The inventory name, else "Инвентарь #" and the bike id (the record's own id
// without one).
std::string rentalItemDisplayName(const RentalRecord& record);
// Distinct names counted case-insensitively: "A x2; B".
std::string rentalGroupItemsTitle(const RentalGroup& group);
// "3 шт." (left out for one item) and the distinct categories, joined by " · ".
std::string rentalGroupItemsSubtitle(const RentalGroup& group);

}  // namespace nurv
