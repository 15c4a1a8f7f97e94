/*
 * Creates the contract intent table in one statement. IF NOT EXISTS looks only at the name, so a
 * column added here does not reach a database that already has the table.
 */
#include "rentals/operations/store/rental_contract_intent_table.h"

namespace nurv {

void ensureRentalContractIntentTable(SqliteDatabase& db) {
    db.execute(
        "CREATE TABLE IF NOT EXISTS next_rental_contract_intents ("
        "intent_id TEXT PRIMARY KEY, "
        "actor_id TEXT NOT NULL, "
        "rental_id TEXT NOT NULL, "
        "kind TEXT NOT NULL, "
        "state TEXT NOT NULL, "
        "payload_json TEXT NOT NULL, "
        "payload_sha256 TEXT NOT NULL, "
        "offer_json TEXT, "
        "reissue_json TEXT, "
        "projection_json TEXT NOT NULL DEFAULT '{}', "
        "occurred_at TEXT NOT NULL, "
        "updated_at TEXT NOT NULL)");
}

}  // namespace nurv
