#pragma once
// Indexes of the entity cache that the rental operations look their rows up
// on, where no derived column serves: a rental's cash rows by the parent
// column in any case and by the payload's rental_id, a bike's rental items
// by the payload's bike_id, a booking's
// activations by the payload's booking_id, and a repair's or booking's lines
// by the parent column in any case. Without them each lookup reads every row
// of the type in the file.

#include "core/sqlite/sqlite_database.h"

namespace nurv {

// The expression a cash row's rental is indexed on: its payload's rental_id,
// trimmed and lower-cased; NULL for a payload that is not JSON.
inline constexpr const char* kCashRowRentalIdExpression =
    "(CASE WHEN json_valid(payload_json) THEN lower(trim(json_extract(payload_json, '$.rental_id'), ' ' || char(9, "
    "10, 13))) END)";
// The expression a business operation's booking is indexed on: its
// payload's booking_id, trimmed and lower-cased; NULL for a payload that is
// not JSON.
inline constexpr const char* kOperationBookingIdExpression =
    "(CASE WHEN json_valid(payload_json) THEN lower(trim(json_extract(payload_json, '$.booking_id'))) END)";

// The expression a rental item's bike is indexed on: its payload's bike_id as
// stored; NULL for a payload that is not JSON.
inline constexpr const char* kRentalItemBikeIdExpression =
    "(CASE WHEN json_valid(payload_json) THEN json_extract(payload_json, '$.bike_id') END)";

// The child types whose rows are found by their parent column in any case,
// each on its own idx_next_parent_any_case_<type>: a query names the type as
// this literal, as a bound type reaches a partial index only by having its
// statement prepared again at every new binding.
inline constexpr const char* kAnyCaseParentTypes[] = {"repair_services", "repair_parts", "booking_items"};

// CREATE INDEX IF NOT EXISTS for each (idx_next_cash_rental_parent,
// idx_next_cash_rental_id, idx_next_rental_item_bike_id,
// idx_next_operation_booking_id and the any-case
// parent indexes); idempotent. A
// query reaches an index only when it repeats its expression and its WHERE
// terms exactly.
void ensureRentalOperationLookupIndexes(SqliteDatabase& db);

}  // namespace nurv
