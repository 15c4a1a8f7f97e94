#include "cash/shifts/intents/offline_cash_chain.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/lists/cash_totals.h"
#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_command_payload.h"
#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/drawer/undelivered_cash_events.h"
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

// The drawer a shift command leaves, as it observed it: an opening of a
// drawer never initialised carries the counted cash, and the drawer starts
// from it, not from the server's 0.
std::optional<Money> drawerAfterShiftCommand(const std::string& type, const std::string& kind, const Json& payload,
                                             OfflineCashChain& chain) {
    std::optional<Money> after;
    if (const std::optional<Money> expected = parseLenientMoney(chainMember(payload, "observed_expected_amount")))
        after = *expected;
    if (type == "business_operations" && kind == "cash_shift_open") {
        if (const std::optional<Money> counted = parseLenientMoney(chainMember(payload, "observed_actual_amount"))) {
            after = *counted;
            chain.projected.initialized = true;
        }
    }
    return after;
}

// An event the server confirmed after the base was stored: the server's
// drawer moved by it (a shift's opening or closing counts the drawer
// anew), and an older row's change or removal, which the base cannot
// project, waits for the next reading.
void applyConfirmedCashEvent(const CashDrawerEffect& effect, const std::string& type, const Json& payload,
                             std::int64_t& running, std::int64_t& pending, OfflineCashChain& chain) {
    if (effect.needsServerReread) return;
    const std::string kind = chainWord(payload, "kind");
    if (type == "business_operations" && (kind == "cash_shift_open" || kind == "cash_shift_close")) {
        if (const std::optional<Money> after = drawerAfterShiftCommand(type, kind, payload, chain)) {
            running = after->kopecks();
            pending = 0;
        }
    }
    pending += effect.cashDelta.kopecks();
}

}  // namespace

OfflineCashChain projectOfflineCashChain(SqliteDatabase& db, const CashDrawerSnapshot& snapshot,
                                         const std::string& pointId,
                                         const std::optional<std::int64_t>& confirmedThrough) {
    OfflineCashChain chain;
    chain.projected = snapshot;
    chain.baseVersion = snapshot.drawer_version;
    chain.baseHash = toLowerText(trimText(snapshot.drawer_hash.value_or("")));
    // Whole kopecks: the drawer the chain rests on and what lies on top.
    std::int64_t running = snapshot.current_amount.kopecks();
    std::int64_t pending = 0;
    chain.baseExpectedAmount = snapshot.current_amount;
    bool anchored = false;
    if (!hasOutboxEventsTable(db)) return chain;
    const std::string point = toLowerText(trimText(pointId));
    // Read by column from the statement: a long chain is read without a
    // JSON object per row. Only cash rows and business operations can move
    // the drawer, so the payloads of other events (rentals, clients, …) are
    // neither read nor decoded; every such type name contains "operations".
    // Without the snapshot's sequence no confirmed event is read (NULL compares to nothing).
    const Json after = confirmedThrough ? Json(*confirmedThrough) : Json();
    db.forEachStatementRow(
        std::string(kChainCashEventsQuery) + " ORDER BY local_sequence ASC", {after}, [&](const SqliteStatement& row) {
            const Json payload = chainPayload(row, 3);
            const std::string type = chainColumnWord(row, 1);
            const std::optional<CashDrawerEffect> moved =
                undeliveredEventDrawerEffect(db, point, type, chainColumnWord(row, 2), payload);
            if (!moved) return;
            const CashDrawerEffect& effect = *moved;
            if (chainColumnWord(row, 4) == "applied") {
                applyConfirmedCashEvent(effect, type, payload, running, pending, chain);
                return;
            }
            if (effect.needsServerReread) {
                throw StateError(
                    "Изменение или удаление старой кассовой записи не включается в офлайн-цепочку. Сначала "
                    "синхронизируйте кассу.");
            }
            const std::optional<std::int64_t> observedVersion =
                chainVersion(chainMember(payload, "observed_drawer_version"));
            const std::string observedHash = chainWord(payload, "observed_drawer_hash");
            const std::optional<Money> observedExpected =
                parseLenientMoney(chainMember(payload, "observed_expected_amount"));
            const std::string kind = chainWord(payload, "kind");
            const bool shiftCommand =
                type == "business_operations" && (kind == "cash_shift_open" || kind == "cash_shift_close");
            const std::optional<Money> drawerAfter = drawerAfterShiftCommand(type, kind, payload, chain);
            if (chain.predecessorEventIds.empty() && observedVersion && !observedHash.empty() && observedExpected) {
                chain.baseVersion = observedVersion;
                chain.baseHash = observedHash;
                // What it observed holds what was confirmed before it.
                running = drawerAfter->kopecks();
                pending = 0;
                chain.baseExpectedAmount = *observedExpected;
                anchored = true;
            } else if (observedVersion && (observedVersion != chain.baseVersion || observedHash != chain.baseHash)) {
                throw StateError(
                    "Офлайн-цепочка кассы содержит два разных серверных основания. Нужна синхронизация перед новой "
                    "сменой.");
            }
            if (!chain.predecessorEventIds.empty() && shiftCommand && observedExpected) {
                if (!anchored) {
                    if (const std::optional<Money> base =
                            parseLenientMoney(chainMember(payload, "offline_base_expected_amount"))) {
                        chain.baseExpectedAmount = *base;
                        anchored = true;
                    }
                }
                running = drawerAfter->kopecks();
                pending = 0;
            }
            pending += effect.cashDelta.kopecks();
            chain.predecessorEventIds.push_back(chainColumnWord(row, 0));
        });
    chain.projected.current_amount = Money::fromKopecks(running + pending);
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
        return projectOfflineCashChain(db, *stored, pointId, storedDrawerConfirmedThrough(db, pointId)).projected;
    });
}

void requireCashOutWithinTill(EntityCacheStore& store, const RentalPoint& point, Money amount) {
    CashDrawerSnapshot drawer;
    try {
        drawer = readServerDrawerForCommand(store, point);
    } catch (const std::exception&) {
        return;
    }
    if (drawer.initialized && amount.kopecks() > drawer.current_amount.kopecks())
        throw StateError(kCashExpenseExceedsDrawerMessage);
}

}  // namespace nurv
