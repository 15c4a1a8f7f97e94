#include "cash/shifts/intents/offline_cash_chain.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/lists/cash_totals.h"
#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/lenient_values.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace nurv {

namespace {

// Looked up by view: most member names here are too long for a short string.
const Json& chainMember(const Json& object, std::string_view key) {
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

std::optional<std::int64_t> chainVersion(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number_integer()) return value.get<std::int64_t>();
    const std::string text = trimText(jsonTextForm(value));
    if (text.empty()) return std::nullopt;
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return parsed;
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

}  // namespace

namespace {

// What an undelivered event of the point does to its drawer; none for an
// event of another point or one that moves no cash of the drawer.
std::optional<CashDrawerEffect> chainEffect(SqliteDatabase& db, const std::string& point, const std::string& type,
                                            const std::string& id, const Json& payload) {
    if (outboxEventPointId(db, id, type, payload) != point) return std::nullopt;
    CashDrawerEffect effect = cashDrawerEffectOfRow(type, payload);
    if (type == "business_operations") {
        const double deposit = rentalDepositCashDelta(db, id);
        if (cashAmountKopecks(deposit) != 0) {
            effect.affectsDrawer = true;
            effect.cashDelta = cashKopecksToRoubles(cashAmountKopecks(effect.cashDelta) + cashAmountKopecks(deposit));
        }
    }
    if (!effect.affectsDrawer) return std::nullopt;
    return effect;
}

// The undelivered events the chain lays over the stored drawer, in local
// order; only cash rows and business operations can move the drawer, and
// every such type name contains "operations".
constexpr const char* kUndeliveredCashEvents =
    "SELECT event_id, entity_type, entity_id, payload_json FROM next_outbox_events WHERE status IN ('Pending', "
    "'ReceiptVerifiedAbsent', 'Sending', 'DeadLetter', 'ReceiptProbeInFlight') AND entity_type LIKE "
    "'%operations%'";

bool hasOutboxTable(SqliteDatabase& db) {
    return !db.queryValue("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'next_outbox_events' LIMIT 1")
                .is_null();
}

}  // namespace

bool hasSentUnsettledCashEvent(SqliteDatabase& db, const std::string& pointId) {
    if (!hasOutboxTable(db)) return false;
    const std::string point = toLowerText(trimText(pointId));
    bool found = false;
    db.forEachStatementRow(
        std::string(kUndeliveredCashEvents) + " AND first_sent_at IS NOT NULL", {}, [&](const SqliteStatement& row) {
            if (found) return;
            found = chainEffect(db, point, chainColumnWord(row, 1), chainColumnWord(row, 2), chainPayload(row, 3))
                        .has_value();
        });
    return found;
}

double rentalDepositCashDelta(SqliteDatabase& db, const std::string& operationId) {
    if (!isLowercaseUuidText(operationId)) return 0;
    std::int64_t sum = 0;
    for (const char* name : {"receive", "return"}) {
        const std::string rowId = nameBasedCashUuid(operationId, std::string("rental-deposit-cash:") + name);
        const Json stored = db.queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = ? AND "
            "operation <> 'delete' LIMIT 1",
            {rowId});
        if (stored.is_null()) continue;
        const Json payload = decodeJsonObjectOrEmpty(jsonTextForm(stored));
        Json method = chainMember(payload, "payment_method");
        if (method.is_null() || trimText(jsonTextForm(method)).empty())
            method = chainMember(payload, "payment_type_display");
        if (normalizeSalePaymentMethod(method) != "cash") continue;
        const double amount = parseLenientDecimal(chainMember(payload, "amount")).value_or(0);
        sum += cashAmountKopecks(std::string(name) == "receive" ? amount : -amount);
    }
    return cashKopecksToRoubles(sum);
}

std::string outboxEventPointId(SqliteDatabase& db, const std::string& entityId, const std::string& entityType,
                               const Json& payload) {
    const std::string own = chainWord(payload, "point_id");
    if (!own.empty()) return own;
    if (entityId.empty()) return {};
    const Json stored =
        db.queryValue("SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? LIMIT 1",
                      {entityType, entityId});
    if (stored.is_null()) return {};
    return chainWord(decodeJsonObjectOrEmpty(jsonTextForm(stored)), "point_id");
}

OfflineCashChain projectOfflineCashChain(SqliteDatabase& db, const CashDrawerSnapshot& snapshot,
                                         const std::string& pointId) {
    OfflineCashChain chain;
    chain.projected = snapshot;
    chain.baseVersion = snapshot.drawer_version;
    chain.baseHash = toLowerText(trimText(snapshot.drawer_hash.value_or("")));
    // Whole kopecks: the drawer the chain rests on and what lies on top.
    std::int64_t running = cashAmountKopecks(snapshot.current_amount);
    std::int64_t pending = 0;
    chain.baseExpectedAmount = snapshot.current_amount;
    bool anchored = false;
    if (!hasOutboxTable(db)) return chain;
    const std::string point = toLowerText(trimText(pointId));
    // Read by column from the statement: a long chain is read without a
    // JSON object per row. Only cash rows and business operations can move
    // the drawer, so the payloads of other events (rentals, clients, …) are
    // neither read nor decoded; every such type name contains "operations".
    db.forEachStatementRow(
        std::string(kUndeliveredCashEvents) + " ORDER BY local_sequence ASC", {}, [&](const SqliteStatement& row) {
            const Json payload = chainPayload(row, 3);
            const std::string type = chainColumnWord(row, 1);
            const std::optional<CashDrawerEffect> moved =
                chainEffect(db, point, type, chainColumnWord(row, 2), payload);
            if (!moved) return;
            const CashDrawerEffect& effect = *moved;
            if (effect.needsServerReread) {
                throw StateError(
                    "Изменение или удаление старой кассовой записи не включается в офлайн-цепочку. Сначала "
                    "синхронизируйте кассу.");
            }
            const std::optional<std::int64_t> observedVersion =
                chainVersion(chainMember(payload, "observed_drawer_version"));
            const std::string observedHash = chainWord(payload, "observed_drawer_hash");
            const std::optional<double> observedExpected =
                parseLenientDecimal(chainMember(payload, "observed_expected_amount"));
            const std::string kind = chainWord(payload, "kind");
            const bool shiftCommand =
                type == "business_operations" && (kind == "cash_shift_open" || kind == "cash_shift_close");
            // An opening of a drawer never initialised carries the counted
            // cash: the drawer starts from it, not from the server's 0.
            std::optional<double> drawerAfter = observedExpected;
            if (type == "business_operations" && kind == "cash_shift_open") {
                if (const std::optional<double> counted =
                        parseLenientDecimal(chainMember(payload, "observed_actual_amount"))) {
                    drawerAfter = counted;
                    chain.projected.initialized = true;
                }
            }
            if (chain.predecessorEventIds.empty() && observedVersion && !observedHash.empty() && observedExpected) {
                chain.baseVersion = observedVersion;
                chain.baseHash = observedHash;
                running = cashAmountKopecks(*drawerAfter);
                chain.baseExpectedAmount = *observedExpected;
                anchored = true;
            } else if (observedVersion && (observedVersion != chain.baseVersion || observedHash != chain.baseHash)) {
                throw StateError(
                    "Офлайн-цепочка кассы содержит два разных серверных основания. Нужна синхронизация перед новой "
                    "сменой.");
            }
            if (!chain.predecessorEventIds.empty() && shiftCommand && observedExpected) {
                if (!anchored) {
                    if (const std::optional<double> base =
                            parseLenientDecimal(chainMember(payload, "offline_base_expected_amount"))) {
                        chain.baseExpectedAmount = *base;
                        anchored = true;
                    }
                }
                running = cashAmountKopecks(*drawerAfter);
                pending = 0;
            }
            pending += cashAmountKopecks(effect.cashDelta);
            chain.predecessorEventIds.push_back(chainColumnWord(row, 0));
        });
    chain.projected.current_amount = cashKopecksToRoubles(running + pending);
    chain.projected.drawer_version = chain.baseVersion;
    chain.projected.drawer_hash = chain.baseHash;
    if (!chain.predecessorEventIds.empty()) chain.projected.optimistic_operation_id = chain.predecessorEventIds.back();
    return chain;
}

CashDrawerSnapshot readServerDrawerForCommand(EntityCacheStore& store, const RentalPoint& point) {
    const std::string pointId = requireServerUuidRu(drawerPointServerId(point), "point id");
    return store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        const std::optional<CashDrawerSnapshot> stored = readCashDrawerSnapshotCache(db, pointId);
        if (!stored || !hasServerDrawerBasis(*stored)) {
            throw StateError("Нет сохранённого серверного снимка кассы точки «" + point.name +
                             "». Подключитесь к интернету и один раз обновите кассу.");
        }
        return projectOfflineCashChain(db, *stored, pointId).projected;
    });
}

}  // namespace nurv
