/*
 * Builds the SQL condition for live rows of one entity type, with listed types as literals and
 * others as bound parameters.
 */
#include "rentals/operations/store/entity_type_term.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace nurv {

namespace {

// Only these fixed names are ever written into the SQL text.
constexpr std::string_view kLiteralEntityTypes[] = {
    "bikes",           "bookings", "booking_items", "business_operations",
    "cash_operations", "clients",  "rental_items",  "rentals"};

}  // namespace

std::string liveEntityTypeTerm(const std::string& entityType, SqlParams& params) {
    const auto found = std::ranges::find(kLiteralEntityTypes, std::string_view(entityType));
    if (found != std::end(kLiteralEntityTypes)) {
        return "entity_type = '" + std::string(*found) + "' AND operation <> 'delete'";
    }
    // The placeholder is positional, so the caller must place this term where its value falls in
    // the order of params.
    params.push_back(entityType);
    return "entity_type = ? AND operation <> 'delete'";
}

}  // namespace nurv
