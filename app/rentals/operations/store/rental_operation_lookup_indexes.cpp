/*
 * Creates partial indexes on expressions over next_entity_cache for the lookups of rental
 * operations. SQLite uses such an index only when a query repeats its expression and its
 * conditions imply the index's WHERE clause, so a change on either side has to be made on both.
 */
#include "rentals/operations/store/rental_operation_lookup_indexes.h"

#include <string>

namespace nurv {

void ensureRentalOperationLookupIndexes(SqliteDatabase& db) {
    db.execute(
        "CREATE INDEX IF NOT EXISTS idx_next_cash_rental_parent ON next_entity_cache (lower(parent_id)) WHERE "
        "entity_type = 'cash_operations' AND operation <> 'delete'");
    db.execute(std::string("CREATE INDEX IF NOT EXISTS idx_next_cash_rental_id ON next_entity_cache ") +
               kCashRowRentalIdExpression + " WHERE entity_type = 'cash_operations' AND operation <> 'delete'");
    db.execute(std::string("CREATE INDEX IF NOT EXISTS idx_next_rental_item_bike_id ON next_entity_cache ") +
               kRentalItemBikeIdExpression + " WHERE entity_type = 'rental_items' AND operation <> 'delete'");
    db.execute(std::string("CREATE INDEX IF NOT EXISTS idx_next_operation_booking_id ON next_entity_cache ") +
               kOperationBookingIdExpression + " WHERE entity_type = 'business_operations' AND operation <> 'delete'");
    // The index condition fixes one type, so each listed type gets an index named after it. Type
    // names go straight into the SQL and must stay fixed constants that are valid in an
    // identifier.
    for (const char* type : kAnyCaseParentTypes) {
        db.execute(std::string("CREATE INDEX IF NOT EXISTS idx_next_parent_any_case_") + type +
                   " ON next_entity_cache (lower(parent_id)) WHERE entity_type = '" + type +
                   "' AND operation <> 'delete'");
    }
}

}  // namespace nurv
