#pragma once
// The outbox events still to be delivered that move a point's drawer (cash
// rows and business operations): reading their columns and payloads, the
// point each belongs to, what each does to the drawer, and whether one of
// them went out and is not settled, so that a drawer read now may or may
// not hold it already.

#include "cash/shifts/checks/cash_drawer_effect.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The undelivered events, by their columns event_id, entity_type, entity_id
// and payload_json; only cash rows and business operations move a drawer,
// and every such type name contains "operations".
inline constexpr const char* kUndeliveredCashEventsQuery =
    "SELECT event_id, entity_type, entity_id, payload_json FROM next_outbox_events WHERE status IN ('Pending', "
    "'ReceiptVerifiedAbsent', 'Sending', 'DeadLetter', 'ReceiptProbeInFlight') AND entity_type LIKE "
    "'%operations%'";

// The events a point's till is projected over, by the columns above and then
// status: the undelivered ones and the confirmed ones after the local
// sequence given, which a stored snapshot of that sequence does not hold.
// Delivery keeps the local order, so what was confirmed when a snapshot was
// stored lies at or below the last confirmed sequence then.
inline constexpr const char* kChainCashEventsQuery =
    "SELECT event_id, entity_type, entity_id, payload_json, status FROM next_outbox_events WHERE entity_type LIKE "
    "'%operations%' AND (status IN ('Pending', 'ReceiptVerifiedAbsent', 'Sending', 'DeadLetter', "
    "'ReceiptProbeInFlight') OR (status = 'Applied' AND local_sequence > ?))";

bool hasOutboxEventsTable(SqliteDatabase& db);

// A payload member looked up by view (null when missing); its text
// trimmed and lower-cased (a non-text in its JSON form, empty for null).
const Json& chainMember(const Json& object, std::string_view key);
std::string chainWord(const Json& object, std::string_view key);
// A column's text read in place, trimmed and lower-cased (any other value
// in its JSON text form; empty for null).
std::string chainColumnWord(const SqliteStatement& row, int index);
// The payload column as an object; an empty object for null, a decoding
// error or a value that is no object.
Json chainPayload(const SqliteStatement& row, int index);

// The cash a business operation took (+) or gave back (−) as a rental
// deposit, from its two name-based cash rows.
Money rentalDepositCashDelta(SqliteDatabase& db, const std::string& operationId);
// The payload's point, else the point of the cached row of the entity.
std::string outboxEventPointId(SqliteDatabase& db, const std::string& entityId, const std::string& entityType,
                               const Json& payload);
// What an undelivered event does to the drawer of `point` (lower case);
// none for an event of another point or one that moves none of its cash.
std::optional<CashDrawerEffect> undeliveredEventDrawerEffect(SqliteDatabase& db, const std::string& point,
                                                             const std::string& type, const std::string& id,
                                                             const Json& payload);
// A drawer-moving event of the point that went out and is not settled: the
// server may hold it already, so a drawer read now may count it while the
// offline chain counts it again.
bool hasSentUnsettledCashEvent(SqliteDatabase& db, const std::string& pointId);
// The highest local sequence of a confirmed event that can move a drawer;
// 0 for none.
std::int64_t lastConfirmedCashSequence(SqliteDatabase& db);
// A drawer-moving event of the point confirmed after `sequence`: a drawer
// read asked for before its confirmation may or may not hold it.
bool hasCashEventConfirmedAfter(SqliteDatabase& db, const std::string& pointId, std::int64_t sequence);

}  // namespace nurv
