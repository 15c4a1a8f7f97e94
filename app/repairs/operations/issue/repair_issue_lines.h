#pragma once
// The repair's service and part lines as an issue sees them: the two number
// validators the issue and the prepayment share, the snapshot line form and
// the digest of all lines that the issue command carries.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// A number, or a text with a decimal point or comma, as a double; none when
// the value cannot be read.
std::optional<double> readRepairIssueNumber(const Json& value);

// The amount rounded to kopecks; RepairIssueRejected "<label> должна быть
// конечным неотрицательным числом." unless it is finite and at least 0.
double requireFiniteNonNegative(const Json& value, const std::string& label);
// The same amount as Money.
Money requireFiniteNonNegativeMoney(const Json& value, const std::string& label);
// The quantity as it is; RepairInputRejected "<label> должно быть конечным
// положительным числом." unless it is finite and above 0.
double requireFinitePositive(const Json& value, const std::string& label);

// x × 10^n rounded half away from zero in double arithmetic, divided back
// (so 1.005 gives 1.00 at two decimals).
double roundDoubleTo(double x, int decimals);
// The double's value correctly rounded to n decimals, written with exactly
// n decimals and a point.
std::string fixedDecimalsText(double x, int decimals);

// Every live row of the type whose payload repair_id, trimmed and
// lower-cased, equals the repair id; a payload that is not an object fails
// with "Invalid entity payload".
std::vector<Json> loadRepairLineRows(SqliteDatabase& db, const std::string& entityType, const std::string& repairId);

// The snapshot line of one row: line id, the service_id or part_id
// reference, quantity, unit price and line total as texts, the category.
Json buildRepairSnapshotLine(const Json& row, const std::string& idKey, const std::string& categoryCode);

// The text that is hashed: the header line and the canonical document of
// the two lists (each sorted by line_id here) and the total.
std::string repairLineSnapshotText(std::vector<Json> serviceLines, std::vector<Json> partLines);
// SHA-256 of that text in lower-case hex.
std::string repairLineSnapshotDigest(std::vector<Json> serviceLines, std::vector<Json> partLines);

// The digest over the repair's live lines; none when any line fails its
// checks or the database cannot be read.
std::optional<std::string> repairLineSnapshotHash(SqliteDatabase& db, const std::string& repairId);

}  // namespace nurv
