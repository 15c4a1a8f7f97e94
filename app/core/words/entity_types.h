#pragma once
// Entity type names of the entity cache. The two cash types also arrive in
// their API path form ("cash/operations", "cash/shifts").

#include <string>
#include <string_view>

namespace nurv {

// The text trimmed, with "cash/operations" turned into cash_operations and
// "cash/shifts" into cash_shifts; case is kept.
std::string canonicalEntityType(std::string_view type);

// cash_operations or cash_shifts, in either form.
bool isCashEntityType(std::string_view type);

// One of the thirteen types whose changes feed the analytics projection:
// clients, rentals, rental_items, repairs, repair_services, repair_parts,
// cash_operations, parts, bikes, rental_points, employees, services,
// cash_shifts (either form of the cash types).
bool isAnalyticsSourceEntityType(std::string_view type);

}  // namespace nurv
