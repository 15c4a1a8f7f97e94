#pragma once
// What the legacy backend's income and expense rows share: the input of a
// new row, the fields both queue with their "table.create", the queued
// creations found by a row's local reference, and the deletion of a row
// (its queued create dropped, or a "table.delete" queued for a delivered
// row, and its cache row removed) in one transaction.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;
class SqliteDatabase;

struct LegacyCashRowInput {
    const LoginRecord* login = nullptr;
    Money amount;
    std::string category;
    std::string comment;
    std::string date;  // today when blank
    std::string deviceId;
    std::optional<EmployeeRecord> employee;
    std::string paymentType;  // "Наличные" when blank
    std::optional<RentalPoint> point;
};

// The server table of a legacy cash row with its cache table and the cache
// column of its local reference.
enum class LegacyCashTable { income, expense };

// "income" / "expense".
const char* legacyCashTableName(LegacyCashTable table);

// The signed-in user's full name, else the login; empty without a login.
std::string legacyCashActorName(const LoginRecord* login);
// The chosen employee's id, else the login's employee id, else null.
Json legacyCashEmployeeId(const LegacyCashRowInput& input);

// date (today when blank), category, amount, comment (both trimmed),
// payment_type ("Наличные" when blank), point_name, employee_id, actor_name.
Json legacyCashRowPayload(const LegacyCashRowInput& input, const Clock& clock, const std::string& pointName);

// The Pending "table.create" operations of the table whose payload's
// local_ref, trimmed, is the local reference, newest first, as rows of
// openLegacyOperations; none for a blank one.
std::vector<Json> pendingTableCreatesByLocalRef(SqliteDatabase& db, const std::string& localRef,
                                                const std::string& table);
// Deletes those operations; when one may already be on the server (sent,
// or on the wire now) it refuses with kUnconfirmedLegacyRowText and deletes
// nothing.
void deletePendingTableCreateByLocalRef(SqliteDatabase& db, const std::string& localRef, const std::string& table);

// Whether the point's legacy shift of that day is closed (completed) with
// none of the day still active: its till counted the day's rows.
bool isOfClosedLegacyShift(MainDatabase& database, const std::string& pointName, const std::string& date);

// The counter-row of today that takes back a row of a closed shift: the
// row's money, category, payment type and point, under `comment`.
void fillLegacyCounterRow(LegacyCashRowInput& input, Money amount, const std::string& category,
                          const std::string& paymentType, const std::string& pointName, const std::string& deviceId,
                          const std::string& comment);

// The deletion of a legacy cash row with the given id and local reference,
// in one transaction: a row never sent (id below 1) loses its queued create,
// a delivered one loses its pending patches and gets a queued
// "table.delete"; the cache row goes in both cases.
void removeLegacyCashRow(MainDatabase& database, const Clock& clock, const std::string& deviceId, LegacyCashTable table,
                         std::int64_t id, const std::string& localRef);

}  // namespace nurv
