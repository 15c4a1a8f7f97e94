#pragma once
// The workspace point a payload's `point_id` names.

#include "cache/store/rental_point.h"

#include <optional>
#include <string_view>
#include <vector>

namespace nurv {

// The first point whose external id (an absent one counts as empty),
// trimmed and lower-cased, equals the trimmed, lower-cased text; none for a
// blank text.
std::optional<RentalPoint> findRentalPointByExternalId(const std::vector<RentalPoint>& points,
                                                       std::string_view externalId);

}  // namespace nurv
