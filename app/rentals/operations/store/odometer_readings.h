#pragma once
// Odometer readings in kilometres carried by a business operation: checked
// against the operation's rental items and written into their cached
// payloads as odometer_start_km / odometer_end_km, inside the operation's
// transaction. A stored reading can be repeated but never changed.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// 1 to 10 digits, optionally "." or "," and 1 or 2 decimals, written with
// exactly two decimals; else the StateError "Укажи неотрицательный пробег с
// точностью до 0,01 км.".
std::string normalizeOdometerKm(const Json& value);

// Validates the operation's odometer_readings and writes them into the item
// rows; the first bad reading raises a StateError and so aborts the
// operation.
void validateOdometerReadings(SqliteDatabase& tx, const Json& operation);

}  // namespace nurv
