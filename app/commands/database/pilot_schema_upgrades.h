#pragma once
// Creation and upgrade of the pilot database schema. Both run inside the
// open's version transaction, so a failure leaves the file as it was.

#include "core/sqlite/sqlite_database.h"

#include <cstddef>
#include <functional>
#include <string>

namespace nurv {

// The text of "now" for the rows the steps write (formatUtcIsoTimestamp of
// the holder's clock).
using PilotSchemaNow = std::function<std::string()>;

// Builds the whole current schema and writes the marker "13".
void createPilotSchema(SqliteDatabase& db, const PilotSchemaNow& now);

// Runs every step from `from` to `to` (1 <= from < to == 13), each ending by
// moving the marker on by one. A stored version outside 1..12 or another
// target raises "Unsupported NURV v3 pilot database upgrade <from> -> <to>.".
void upgradePilotSchema(SqliteDatabase& db, int from, int to, const PilotSchemaNow& now);

// The check of step 9 -> 10: reads every command in pages of at most 100 by
// operation id and refuses an undecodable command or any rental.close.v3
// command. `onPage`, when given, hears each page's row count.
void requireNoUnprotectedRentalCloseCommands(SqliteDatabase& db, const std::function<void(std::size_t)>& onPage = {});

}  // namespace nurv
