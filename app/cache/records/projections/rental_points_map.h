#pragma once
// The rental points of the cache keyed by their trimmed external id, as the
// projections of cached payloads receive them.

#include "cache/store/rental_point.h"
#include "core/base/json.h"

#include <functional>
#include <map>
#include <string>

namespace nurv {

using RentalPointsByExternalId = std::map<std::string, RentalPoint, std::less<>>;

// The point a payload reference names: the text form of a present value
// looked up as it is; none for an absent value or an unknown reference.
const RentalPoint* findReferencedPoint(const RentalPointsByExternalId& points, const Json& reference);

}  // namespace nurv
