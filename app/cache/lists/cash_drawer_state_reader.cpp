/*
 * Gets a point's cash drawer from one of three sources: the server through the fetcher, the
 * snapshot stored in the cache, or a sum over cached cash operations. A server fetch runs under a
 * deadline and drops to the stored snapshot only on a transient network failure; the scope fetch
 * picks its points from the device session and runs that same fetch for each. The local sum stands
 * apart, as neither the fetch nor the stored reads use it. Points are keyed by their trimmed
 * server id, and the stored snapshot is read inside an entity cache transaction.
 */
#include "cache/lists/cash_drawer_state_reader.h"

#include "cache/lists/cached_cash_operation_words.h"
#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cache/lists/cash_totals.h"
#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "cache/store/cached_record_tests.h"
#include "core/async/async_completion.h"
#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/net/api_error_mapping.h"
#include "core/words/payment_type.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kDrawerStateKeyPrefix = "cash_drawer_state:";

// None for a value that is no object, a missing or null key and an unreadable time alike, so
// callers can't tell these cases apart.
std::optional<Instant> isoTimeOf(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) return std::nullopt;
    return Instant::parseIso8601(trimText(jsonTextForm(object.at(key))));
}

}  // namespace

std::string drawerPointServerId(const RentalPoint& point) { return trimText(pointExternalIdText(point)); }

CashDrawerStateReader::CashDrawerStateReader(EntityCacheStore& store, Clock& clock, CashDrawerSnapshotFetcher& fetcher,
                                             DrawerDeviceScopeLoader deviceScope)
    : store_(store), clock_(clock), fetcher_(fetcher), deviceScope_(std::move(deviceScope)) {}

QCoro::Task<CashDrawerSnapshot> CashDrawerStateReader::fetchCashDrawerState(RentalPoint point, int attempts,
                                                                            Duration timeout) {
    // A zero or negative timeout becomes 1 ms; the same limit then goes to the fetcher and to the
    // deadline around it.
    const Duration limit = timeout <= Duration::zero() ? Duration(std::chrono::milliseconds(1)) : timeout;
    std::exception_ptr failure;
    try {
        co_return co_await withDeadline(&clock_, limit, fetcher_.fetchCashDrawerSnapshot(point, attempts, limit),
                                        "Cash drawer fetch timed out");
    } catch (...) {
        failure = std::current_exception();
    }
    // Other failures keep their original exception. On the fallback, a missing or incomplete
    // snapshot throws a StateError, which the caller then gets instead of the network failure.
    if (!isTransientNetworkError(failure)) std::rethrow_exception(failure);
    co_return loadCachedDrawerSnapshotOrFail(point);
}

QCoro::Task<std::map<std::string, CashDrawerSnapshot>> CashDrawerStateReader::fetchCashDrawerStatesForScope(
    std::optional<RentalPoint> point, std::vector<RentalPoint> points) {
    // An empty loader function counts as a device that is not registered, as does a loader that
    // returns none.
    const std::optional<DrawerDeviceScope> session = deviceScope_ ? deviceScope_() : std::nullopt;
    if (!session) throw StateError("Sync device is not registered");
    const std::string sessionPoint = trimText(session->point_id);

    // Keyed by server id, so points sharing one id are fetched once. In the scope_all loop the
    // later point wins; in the single-point loop the first match ends the search.
    std::map<std::string, RentalPoint> targets;
    if (point) {
        const std::string id = drawerPointServerId(*point);
        if (id.empty()) throw StateError("Cash drawer point does not have a server id");
        if (!session->scope_all && sessionPoint != id) throw StateError("Cash drawer point is outside device scope");
        targets[id] = *point;
    } else if (session->scope_all) {
        for (const RentalPoint& candidate : points) {
            const std::string id = drawerPointServerId(candidate);
            if (!id.empty()) targets[id] = candidate;
        }
    } else {
        for (const RentalPoint& candidate : points) {
            if (drawerPointServerId(candidate) == sessionPoint) {
                targets[sessionPoint] = candidate;
                break;
            }
        }
        if (targets.empty()) throw StateError("Device cash drawer point is absent from local cache");
    }

    // Each fetch is started before the first is awaited, so the wait is about that of the slowest
    // one, not the sum of all.
    std::vector<Completion<CashDrawerSnapshot>> fetches;
    for (const auto& target : targets) {
        Completion<CashDrawerSnapshot> done;
        completeFrom(fetchCashDrawerState(target.second), done);
        fetches.push_back(done);
    }
    std::map<std::string, CashDrawerSnapshot> drawers;
    for (const Completion<CashDrawerSnapshot>& fetch : fetches) {
        CashDrawerSnapshot snapshot = co_await fetch;
        // The result is keyed by the id the snapshot itself carries, not by the target's key.
        std::string id = snapshot.point_id;
        drawers[std::move(id)] = std::move(snapshot);
    }
    co_return drawers;
}

std::optional<CashDrawerSnapshot> CashDrawerStateReader::loadCompleteCachedDrawerSnapshot(const RentalPoint& point) {
    const std::string id = drawerPointServerId(point);
    if (id.empty()) return std::nullopt;
    return store_.runEntityCacheTransaction([&](SqliteDatabase& db) -> std::optional<CashDrawerSnapshot> {
        std::optional<CashDrawerSnapshot> snapshot = readCashDrawerSnapshotCache(db, id);
        // An incomplete snapshot reads as none. The open shift is not checked here, unlike in
        // loadCachedDrawerSnapshotOrFail.
        if (!snapshot || !isCashDrawerSnapshotComplete(*snapshot)) return std::nullopt;
        return snapshot;
    });
}

CashDrawerSnapshot CashDrawerStateReader::loadCachedDrawerSnapshotOrFail(const RentalPoint& point) {
    const std::string id = drawerPointServerId(point);
    if (id.empty()) throw StateError("У точки нет серверного идентификатора кассы.");
    std::optional<CashDrawerSnapshot> snapshot =
        store_.runEntityCacheTransaction([&](SqliteDatabase& db) -> std::optional<CashDrawerSnapshot> {
            std::optional<CashDrawerSnapshot> stored = readCashDrawerSnapshotCache(db, id);
            // Checked in the same transaction as the read, so the snapshot and the shift it names
            // are seen in one state of the cache. An incomplete snapshot skips the check and ends
            // in the message below.
            if (stored && isCashDrawerSnapshotComplete(*stored)) requireSnapshotOpenShiftCached(db, *stored);
            return stored;
        });
    if (snapshot && isCashDrawerSnapshotComplete(*snapshot)) return *snapshot;
    throw StateError("Нет полного серверного снимка кассы точки «" + point.name +
                     "». Подключитесь к интернету и обновите кассу.");
}

CashDrawerSnapshot CashDrawerStateReader::computeLocalCashDrawerState(
    const RentalPoint& point, const std::vector<CachedEntityRecord>& operations) {
    // The explicit return type matters: without it the lambda would return a copy, and the
    // reference handed on by std::function would outlive it.
    return computeLocalCashDrawerStateFrom(
        point, [&operations]() -> const std::vector<CachedEntityRecord>& { return operations; });
}

CashDrawerSnapshot CashDrawerStateReader::computeLocalCashDrawerStateFrom(
    const RentalPoint& point, const std::function<const std::vector<CachedEntityRecord>&()>& readOperations) {
    CashDrawerSnapshot state;
    const std::string id = drawerPointServerId(point);
    if (id.empty()) return state;
    state.point_id = id;

    const std::string key = kDrawerStateKeyPrefix + id;
    std::optional<CachedEntityRecord> entry;
    // The first row with the key wins. It is moved out of the result, which is fine because the
    // loop ends right there.
    for (CachedEntityRecord& row : store_.queryEntityCacheRows("global_settings")) {
        if (trimmedPayloadText(row, "key") == key) {
            entry = std::move(row);
            break;
        }
    }
    // Without an entry the state names the point but holds zero amounts and is not initialized;
    // without a server id even the point is left out.
    if (!entry) return state;

    const Json& stored = payloadValue(*entry, "value");
    const Json value = stored.is_object() ? stored : Json::object();
    const std::optional<Instant> resetAt = isoTimeOf(value, "reset_at");
    state.opening_amount = lenientMoneyOf(value.contains("opening_amount") ? value.at("opening_amount") : Json());
    // Stays equal to the opening amount when there is no reset time.
    state.current_amount = state.opening_amount;
    Money current = state.opening_amount;
    if (resetAt) {
        for (const CachedEntityRecord& operation : readOperations()) {
            // A cancelled, voided or deleted operation never moved the drawer.
            if (!isLiveActiveRow(operation)) continue;
            if (classifyPaymentType(cashOperationPaymentText(operation)) != "cash") continue;
            // changed_at stands in only for a null created_at. A created_at that is present but
            // unreadable gets no substitute, and the operation is skipped below.
            std::string time = payloadText(operation, "created_at");
            if (payloadValue(operation, "created_at").is_null()) time = operation.changed_at.value_or("");
            const std::optional<Instant> at = Instant::parseIso8601(trimText(time));
            // An operation at the very moment of the reset counts. With 1000 at opening and a
            // reset at 09:00, an income of 500 at 09:00 and an expense of 200 at 10:00 give 1300,
            // while an income at 08:59 changes nothing.
            if (!at || *at < *resetAt) continue;
            const Money amount = decimalCommaAmount(payloadValue(operation, "amount"));
            const std::optional<std::string> direction = cashOperationDirection(operation);
            if (direction == "income") current += amount;
            if (direction == "expense") current -= amount;
        }
        state.current_amount = current;
    }
    // Only the JSON boolean true counts; a number 1 or the text "true" reads as not initialized.
    state.initialized =
        value.contains("initialized") && value.at("initialized").is_boolean() && value.at("initialized").get<bool>();
    state.reset_at = resetAt;
    state.initialized_at = isoTimeOf(value, "initialized_at");
    return state;
}

}  // namespace nurv
