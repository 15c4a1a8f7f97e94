#pragma once
// The stored form of a point's drawer snapshot as the cash commands write
// it, and the reads a command needs inside its transaction: whether the
// stored snapshot is authoritative, and the optimistic one a still
// unsettled command projected.

#include "cache/lists/cash_drawer_snapshot.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kIncompleteDrawerSnapshotMessage = "Нельзя сохранить неполный авторитетный снимок кассы.";

// The text as a JSON object; an empty object for no text, a decoding error
// or a value that is no object.
Json decodeJsonObjectOrEmpty(const std::optional<std::string>& text);
// The twelve keys in their order; optimistic_operation_id only when given.
std::string encodeStoredCashDrawerSnapshot(const CashDrawerSnapshot& snapshot,
                                           const std::optional<std::string>& optimisticOperationId);

bool hasCompleteAuthoritativeSnapshot(SqliteDatabase& db, const std::string& pointId);
// Refuses an incomplete snapshot; else insert-or-replace under the point's
// key, with the optimistic id (never the snapshot's own) when given, and
// with `confirmedThrough` ("confirmed_through"), the last confirmed local
// sequence it holds: what the outbox confirms after it is not in the
// snapshot (a reading fetched from the server, or a shift's opening or
// closing, which counts the drawer anew).
void saveAuthoritativeDrawerSnapshot(SqliteDatabase& db, const CashDrawerSnapshot& snapshot,
                                     const std::optional<std::string>& optimisticOperationId = std::nullopt,
                                     const std::optional<std::int64_t>& confirmedThrough = std::nullopt);
// That sequence of the stored snapshot; none for one stored without it.
std::optional<std::int64_t> storedDrawerConfirmedThrough(SqliteDatabase& db, const std::string& pointId);
// The stored snapshot while the cash command that projected it is still
// unsettled: its newest outbox event is undelivered, or refused with its
// reconciliation still open and the server's state not restored.
std::optional<CashDrawerSnapshot> readPendingOptimisticDrawerSnapshot(SqliteDatabase& db, const std::string& pointId);

}  // namespace nurv
