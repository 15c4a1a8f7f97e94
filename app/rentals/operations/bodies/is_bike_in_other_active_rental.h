#pragma once
// Whether a bike is still carried by an unfinished item of another running
// rental: a bike may not join a second rental, and a bike leaving a rental
// becomes available only when no other running rental carries it.

#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// Ids are compared exactly as stored. Runs in the caller's transaction and
// sees its earlier writes.
bool isBikeInOtherActiveRental(SqliteDatabase& tx, const std::string& bikeId, const std::string& rentalId);

}  // namespace nurv
