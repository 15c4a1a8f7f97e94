#pragma once
// Whether a rental is already on this device in some form: a live contract
// intent, an entity cache row or an outbox event of it. A promotion
// reservation of such a rental must not be released.

#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// A contract intent of the rental that is not cancelled (nor waiting for its
// release to be cancelled), or a "rentals" row or event with that id, or any
// row or event (the rental's business operation) whose payload's rental_id
// it is.
bool isRentalStoredLocally(SqliteDatabase& db, const std::string& rentalId);

}  // namespace nurv
