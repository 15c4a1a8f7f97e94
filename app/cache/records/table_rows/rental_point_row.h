#pragma once
// Rental points from rows of the legacy points table.

#include "cache/store/rental_point.h"
#include "core/base/json.h"

namespace nurv {

// One points row; a column of the wrong kind raises RowValueTypeError. The
// legacy table has no external_id column, so it is absent there.
RentalPoint parseRentalPointRow(const Json& row);

// A decoded point object as other subsystems hand it on: the id by
// coerceRowInteger, the name as text ("" when absent), the external id as
// text (none when absent).
RentalPoint readRentalPointRow(const Json& row);

}  // namespace nurv
