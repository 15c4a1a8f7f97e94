/*
 * Finds a point by normalising both ids alike, so " A1 " matches "a1", and returns a copy of it.
 */
#include "rentals/changes/register/rental_point_lookup.h"

#include "core/base/text.h"

#include <string>

namespace nurv {

std::optional<RentalPoint> findRentalPointByExternalId(const std::vector<RentalPoint>& points,
                                                       std::string_view externalId) {
    const std::string key = toLowerText(trimText(externalId));
    // Otherwise a blank id would match the first point without an external id.
    if (key.empty()) return std::nullopt;
    for (const RentalPoint& point : points) {
        if (toLowerText(trimText(point.external_id.value_or(std::string()))) == key) return point;
    }
    return std::nullopt;
}

}  // namespace nurv
