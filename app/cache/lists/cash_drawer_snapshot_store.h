#pragma once
// The server's cash drawer snapshot of a point as it is stored in app_meta:
// its key, its lenient reading, when it is complete (and so authoritative),
// and the check that the open shift it names is cached.

#include "cache/lists/cash_drawer_snapshot.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCashDrawerSnapshotKeyPrefix = "cash_drawer_authoritative_snapshot:";
inline constexpr const char* kOpenShiftNotCachedMessage =
    "Сервер указывает открытую смену, которой нет в локальном кеше кассы. Выполните полную синхронизацию перед "
    "операциями со сменой.";

// A JSON number as it is; else its text, trimmed, with "," read as ".", as a
// decimal number; 0 when absent or unreadable ("1 500,50" included). To the
// kopeck (Money::fromRoubles: held at the bound).
Money decimalCommaAmount(const Json& value);

// None unless the value's point_id, trimmed, is `pointId`; a value that is
// no object reads as an empty one.
std::optional<CashDrawerSnapshot> parseStoredCashDrawerSnapshot(const Json& value, const std::string& pointId);

// Point id, a version of at least 0, a hash of 64 hexadecimal digits, an
// observation time, and no optimistic operation id.
bool isCashDrawerSnapshotComplete(const CashDrawerSnapshot& snapshot);

// Whether a complete candidate replaces the current snapshot: always when the
// current one has no version; with equal versions only when the candidate
// was observed and the current one was not, or earlier; else when the
// candidate's version is higher. An incomplete candidate never does.
bool isNewerCashDrawerSnapshot(const CashDrawerSnapshot& candidate, const CashDrawerSnapshot& current);

// The stored text of a snapshot: none for a foreign or unreadable text
// (lenient values, as stored); a text that is no JSON object reads as an
// empty object.
std::optional<CashDrawerSnapshot> decodeStoredCashDrawerSnapshot(const std::optional<std::string>& text,
                                                                 const std::string& pointId);

// The stored snapshot of the point, none without a row (or of another point).
std::optional<CashDrawerSnapshot> readCashDrawerSnapshotCache(SqliteDatabase& db, const std::string& pointId);

// The cash a confirmed change moved (a deletion's, negative when taken out)
// applied to the point's stored drawer at once, at the drawer's version: the
// server's next reading, of a newer version, replaces it. Nothing without a
// stored drawer of the point.
void moveStoredCashDrawer(SqliteDatabase& db, const std::string& pointId, Money delta);

// When the snapshot names an open shift, that live cash shift must be cached
// for the snapshot's point and not come from the work schedule; else the
// state error kOpenShiftNotCachedMessage.
void requireSnapshotOpenShiftCached(SqliteDatabase& db, const CashDrawerSnapshot& snapshot);

}  // namespace nurv
