/*
 * Looks for a rental in up to three SQLite tables and stops at the first hit.
 */
#include "rentals/operations/promotions/is_rental_stored_locally.h"

namespace nurv {

bool isRentalStoredLocally(SqliteDatabase& db, const std::string& rentalId) {
    // The table is looked up first because SQLite rejects a query that names a missing table.
    const bool intentsExist =
        db.queryOne("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'next_rental_contract_intents'")
            .has_value();
    if (intentsExist &&
        db.queryOne("SELECT 1 FROM next_rental_contract_intents WHERE rental_id = ? AND state NOT IN ('cancelled', "
                    "'cancelled_release_pending') LIMIT 1",
                    {rentalId})) {
        return true;
    }
    // Table names cannot be bound as parameters, so they come from this fixed list; the id is
    // bound twice. The json_valid test accompanies json_extract, which raises an error on
    // malformed JSON.
    for (const char* table : {"next_entity_cache", "next_outbox_events"}) {
        const std::string sql = std::string("SELECT 1 FROM ") + table +
                                " WHERE (entity_type = 'rentals' AND entity_id = ?) OR (json_valid(payload_json) AND "
                                "json_extract(payload_json, '$.rental_id') = ?) LIMIT 1";
        if (db.queryOne(sql, {rentalId, rentalId})) return true;
    }
    return false;
}

}  // namespace nurv
