/*
 * Decides whether outbox events move the cash drawer of a given point. Each row of an event query
 * has its type, id and payload read in place; the event's point is then resolved and compared, and
 * its effect worked out, with rental deposits added for business operations. The two yes-or-no
 * questions, on sent unsettled events and on events confirmed after a sequence, share that scan
 * and differ only in their SQL.
 */
#include "cash/shifts/drawer/undelivered_cash_events.h"

#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/lenient_values.h"

namespace nurv {

// Looked up by view: most member names here are too long for a short string.
const Json& chainMember(const Json& object, std::string_view key) {
    // Shared null, so that a missing member can be returned by reference; a found one lives only
    // as long as `object`.
    static const Json kNull;
    const Json* found = findMember(object, key);
    return found == nullptr ? kNull : *found;
}

std::string chainWord(const Json& object, std::string_view key) {
    const Json& value = chainMember(object, key);
    if (value.is_null()) return {};
    if (value.is_string()) return toLowerText(trimmedView(value.get_ref<const std::string&>()));
    return toLowerText(trimmedView(jsonTextForm(value)));
}

// A column's text read in place: a text column without a copy, any other
// value in its JSON text form; empty for null.
std::string chainColumnWord(const SqliteStatement& row, int index) {
    if (row.columnIsNull(index)) return {};
    if (row.columnIsText(index)) return toLowerText(trimmedView(row.columnText(index)));
    return toLowerText(trimmedView(jsonTextForm(row.columnValue(index))));
}

// The payload column as an object, parsed straight from the statement's
// text; an empty object for null, a decoding error or a value that is no
// object (as decodeJsonObjectOrEmpty answers).
Json chainPayload(const SqliteStatement& row, int index) {
    if (row.columnIsNull(index)) return Json::object();
    std::optional<Json> parsed = row.columnIsText(index) ? tryParseJson(row.columnText(index))
                                                         : tryParseJson(jsonTextForm(row.columnValue(index)));
    if (parsed && parsed->is_object()) return std::move(*parsed);
    return Json::object();
}

Money rentalDepositCashDelta(SqliteDatabase& db, const std::string& operationId) {
    // The row ids below are derived from this text, so anything but a lowercase UUID counts as no
    // deposit.
    if (!isLowercaseUuidText(operationId)) return Money();
    Money sum;
    for (const char* name : {"receive", "return"}) {
        // The id is recomputed from the operation and the name, so no stored link is needed to
        // find the row. A deposit of 50 received and 20 returned gives 50 - 20 = +30.
        const std::string rowId = nameBasedCashUuid(operationId, std::string("rental-deposit-cash:") + name);
        const Json stored = db.queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = ? AND "
            "operation <> 'delete' LIMIT 1",
            {rowId});
        if (stored.is_null()) continue;
        const Json payload = decodeJsonObjectOrEmpty(jsonTextForm(stored));
        // The display type stands in only when the method is null or blank; rows that do not
        // normalise to cash leave the till alone.
        Json method = chainMember(payload, "payment_method");
        if (method.is_null() || trimText(jsonTextForm(method)).empty())
            method = chainMember(payload, "payment_type_display");
        if (normalizeSalePaymentMethod(method) != "cash") continue;
        // An amount that cannot be read adds zero.
        const Money amount = parseLenientMoney(chainMember(payload, "amount")).value_or(Money());
        sum += std::string(name) == "receive" ? amount : -amount;
    }
    return sum;
}

std::string outboxEventPointId(SqliteDatabase& db, const std::string& entityId, const std::string& entityType,
                               const Json& payload) {
    const std::string own = chainWord(payload, "point_id");
    if (!own.empty()) return own;
    if (entityId.empty()) return {};
    // Reached only when the payload names no point. A row marked deleted still gives its point,
    // since this lookup does not filter on `operation`.
    const Json stored =
        db.queryValue("SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? LIMIT 1",
                      {entityType, entityId});
    if (stored.is_null()) return {};
    return chainWord(decodeJsonObjectOrEmpty(jsonTextForm(stored)), "point_id");
}

std::optional<CashDrawerEffect> undeliveredEventDrawerEffect(SqliteDatabase& db, const std::string& point,
                                                             const std::string& type, const std::string& id,
                                                             const Json& payload) {
    if (outboxEventPointId(db, id, type, payload) != point) return std::nullopt;
    CashDrawerEffect effect = cashDrawerEffectOfRow(type, payload);
    // A deposit can make an operation move the drawer when its own payload does not; one received
    // and returned in full nets to zero and changes nothing here.
    if (type == "business_operations") {
        const Money deposit = rentalDepositCashDelta(db, id);
        if (!deposit.isZero()) {
            effect.affectsDrawer = true;
            effect.cashDelta += deposit;
        }
    }
    if (!effect.affectsDrawer) return std::nullopt;
    return effect;
}

bool hasOutboxEventsTable(SqliteDatabase& db) {
    return !db.queryValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'next_outbox_events' LIMIT 1")
                .is_null();
}

namespace {

// Whether a row of `sql` (the event columns above) moves the point's drawer.
bool anyEventMovesDrawerOf(SqliteDatabase& db, const std::string& pointId, const std::string& sql,
                           const SqlParams& params) {
    if (!hasOutboxEventsTable(db)) return false;
    // undeliveredEventDrawerEffect compares the point as given, so it has to be normalised here.
    const std::string point = toLowerText(trimText(pointId));
    bool found = false;
    db.forEachStatementRow(sql, params, [&](const SqliteStatement& row) {
        // This does not end the scan; after a hit it only skips parsing and lookups for the rows
        // left.
        if (found) return;
        found = undeliveredEventDrawerEffect(db, point, chainColumnWord(row, 1), chainColumnWord(row, 2),
                                             chainPayload(row, 3))
                    .has_value();
    });
    return found;
}

}  // namespace

bool hasSentUnsettledCashEvent(SqliteDatabase& db, const std::string& pointId) {
    // The shared query is a plain chain of AND conditions, so another can be appended; a top-level
    // OR in it would break this.
    return anyEventMovesDrawerOf(db, pointId,
                                 std::string(kUndeliveredCashEventsQuery) + " AND first_sent_at IS NOT NULL", {});
}

std::int64_t lastConfirmedCashSequence(SqliteDatabase& db) {
    if (!hasOutboxEventsTable(db)) return 0;
    const Json last = db.queryValue(
        "SELECT MAX(local_sequence) FROM next_outbox_events WHERE status = 'Applied' AND entity_type LIKE "
        "'%operations%'");
    // MAX over no rows is null, which becomes 0; as a `sequence`, 0 lets every confirmed event
    // with a positive number count.
    return last.is_number_integer() ? last.get<std::int64_t>() : 0;
}

bool hasCashEventConfirmedAfter(SqliteDatabase& db, const std::string& pointId, std::int64_t sequence) {
    // Strictly greater: with sequence 12, event 12 is taken as already held and 13 is the first
    // that counts.
    return anyEventMovesDrawerOf(db, pointId,
                                 "SELECT event_id, entity_type, entity_id, payload_json FROM next_outbox_events WHERE "
                                 "entity_type LIKE '%operations%' AND status = 'Applied' AND local_sequence > ?",
                                 {sequence});
}

}  // namespace nurv
