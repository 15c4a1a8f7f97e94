#pragma once
// The table next_rental_contract_intents of the main database: rental
// operations waiting for a signed contract, one row per intent.

#include "core/sqlite/sqlite_database.h"

namespace nurv {

// CREATE TABLE IF NOT EXISTS; idempotent.
void ensureRentalContractIntentTable(SqliteDatabase& db);

}  // namespace nurv
