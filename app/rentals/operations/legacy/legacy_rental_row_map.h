#pragma once
// The columns of a rental_cache row as the legacy rental screens write a
// local rental.

#include "cache/records/rental_record.h"
#include "core/base/json.h"

#include <string>

namespace nurv {

// The record under the rental_cache column names, has_card as 1 or 0, price
// as a real and the given text as cached_at.
Json legacyRentalRowMap(const RentalRecord& record, const std::string& cachedAt);

}  // namespace nurv
