#include "cash/shifts/drawer/cash_drawer_fetch.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/drawer/undelivered_cash_events.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/inputs/uuid_path_segment.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

const Json& drawerAnswerMember(const Json& object, const char* key) {
    static const Json kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

}  // namespace

CashDrawerSnapshot parseCashDrawerSnapshot(const Json& answer, const std::string& pointId) {
    const Json& state = drawerAnswerMember(answer, "state");
    if (!state.is_object()) throw FormatError("Сервер не вернул состояние кассы точки.");
    const Json& statePoint = drawerAnswerMember(state, "point_id");
    const std::string point = statePoint.is_null() ? std::string() : trimText(jsonTextForm(statePoint));
    if (point != trimText(pointId)) throw StateError("Сервер вернул кассу другой точки.");
    Json stored = Json::object();
    for (const char* key : {"point_id", "initialized", "opening_amount", "reset_at", "initialized_at"}) {
        stored[key] = drawerAnswerMember(state, key);
    }
    for (const char* key :
         {"current_amount", "drawer_version", "drawer_hash", "observed_at", "open_shift_id", "open_shift_revision"}) {
        stored[key] = drawerAnswerMember(answer, key);
    }
    std::optional<CashDrawerSnapshot> snapshot = parseStoredCashDrawerSnapshot(stored, point);
    if (!snapshot) throw StateError("Сервер вернул кассу другой точки.");
    return *snapshot;
}

bool isStoredDrawerSnapshotNotOlder(const CashDrawerSnapshot& stored, const CashDrawerSnapshot& fetched) {
    if (!isCashDrawerSnapshotComplete(stored)) return false;
    if (!fetched.drawer_version) return true;
    if (*fetched.drawer_version < *stored.drawer_version) return true;
    if (*fetched.drawer_version > *stored.drawer_version) return false;
    return !fetched.observed_at || *fetched.observed_at < *stored.observed_at;
}

CashDrawerSnapshot resolveFetchedDrawerSnapshot(EntityCacheStore& store, SqliteDatabase& db,
                                                const CashDrawerSnapshot& fetched, const Json& setting,
                                                std::int64_t confirmedBefore) {
    std::optional<CashDrawerSnapshot> kept = readPendingOptimisticDrawerSnapshot(db, fetched.point_id);
    if (!kept) {
        std::optional<CashDrawerSnapshot> stored = readCashDrawerSnapshotCache(db, fetched.point_id);
        // While a cash event of the point is out with its fate unknown, or
        // was confirmed while this reading was asked for, the stored drawer
        // stays the chain's base: the fetched one may hold the event or not,
        // and the chain would count it twice or miss it. The chain counts
        // over the stored base what was confirmed after it; only a stored
        // snapshot that says what it holds stays for a confirmed one.
        const bool basisKept = stored && hasServerDrawerBasis(*stored) &&
                               (hasSentUnsettledCashEvent(db, fetched.point_id) ||
                                (storedDrawerConfirmedThrough(db, fetched.point_id) &&
                                 hasCashEventConfirmedAfter(db, fetched.point_id, confirmedBefore)));
        if (stored && (basisKept || isStoredDrawerSnapshotNotOlder(*stored, fetched))) kept = std::move(stored);
    }
    const CashDrawerSnapshot result = kept ? *kept : fetched;
    requireSnapshotOpenShiftCached(db, result);
    if (kept) return result;
    const Json& settingId = drawerAnswerMember(setting, "id");
    const std::string id = settingId.is_null() ? std::string() : trimText(jsonTextForm(settingId));
    if (setting.is_object() && !id.empty()) {
        const std::int64_t revision = std::max<std::int64_t>(1, toIntLenient(drawerAnswerMember(setting, "revision")));
        const Json& updated = drawerAnswerMember(setting, "updated_at");
        store.upsertEntityCacheRow(db, updated.is_null() ? std::nullopt : std::optional(jsonTextForm(updated)), id,
                                   "global_settings", setting, revision);
    }
    saveAuthoritativeDrawerSnapshot(db, fetched, std::nullopt, lastConfirmedCashSequence(db));
    return result;
}

CashDrawerFetcher::CashDrawerFetcher(EntityCacheStore& store, ApiClient& api, DeviceSessionLoader deviceSession)
    : store_(store), api_(api), deviceSession_(std::move(deviceSession)) {}

DeviceSession CashDrawerFetcher::requireRegisteredSyncDevice() {
    std::optional<DeviceSession> session = deviceSession_ ? deviceSession_() : std::nullopt;
    if (!session || !isUsableDeviceSession(*session)) throw StateError("Sync device is not registered");
    return *session;
}

QCoro::Task<CashDrawerSnapshot> CashDrawerFetcher::fetchCashDrawerSnapshot(RentalPoint point, int attempts,
                                                                           Duration timeout) {
    CashDrawerFetchOptions options;
    options.attempts = attempts;
    options.timeout = timeout;
    co_return co_await fetchCashDrawerSnapshot(std::move(point), options);
}

QCoro::Task<CashDrawerSnapshot> CashDrawerFetcher::fetchCashDrawerSnapshot(RentalPoint point,
                                                                           CashDrawerFetchOptions options) {
    const std::string pointId = drawerPointServerId(point);
    if (pointId.empty()) throw StateError("Cash drawer API is not configured");
    InFlightJoin<CashDrawerSnapshot>& join = inFlight_[toLowerText(pointId)];
    const auto start = [this, pointId, options] {
        return requestCashDrawerSnapshot(pointId, options.attempts, options.timeout);
    };
    if (options.force && join.inFlight()) {
        const auto joinOnly = []() -> QCoro::Task<CashDrawerSnapshot> {
            throw StateError("Cash drawer request ended meanwhile");
        };
        try {
            co_await join.run(joinOnly);
        } catch (...) {
        }
    }
    co_return co_await join.run(start);
}

QCoro::Task<Json> cashDrawerRequest(ApiClient& api, std::string deviceId, std::string deviceKey, int attempts,
                                    std::string pointId, Duration timeout) {
    const std::string segment = uuidPathSegment(pointId, "point id");
    ApiRequestOptions request;
    request.deviceId = std::move(deviceId);
    request.deviceKey = std::move(deviceKey);
    request.attempts = attempts;
    request.timeout = timeout;
    co_return co_await api.requestApiJson("GET", "/api/cash/drawer/" + segment, request);
}

QCoro::Task<CashDrawerSnapshot> CashDrawerFetcher::requestCashDrawerSnapshot(std::string pointId, int attempts,
                                                                             Duration timeout) {
    static_cast<void>(uuidPathSegment(pointId, "point id"));
    const DeviceSession device = requireRegisteredSyncDevice();
    const std::int64_t confirmedBefore =
        store_.runEntityCacheTransaction([](SqliteDatabase& db) { return lastConfirmedCashSequence(db); });
    const Json answer = co_await cashDrawerRequest(api_, device.deviceId, device.deviceKey, attempts, pointId, timeout);
    const CashDrawerSnapshot fetched = parseCashDrawerSnapshot(answer, trimText(pointId));
    const Json setting = drawerAnswerMember(answer, "setting");
    co_return store_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        return resolveFetchedDrawerSnapshot(store_, db, fetched, setting, confirmedBefore);
    });
}

std::size_t CashDrawerFetcher::requestsInFlight() const {
    std::size_t running = 0;
    for (const auto& [point, join] : inFlight_) {
        if (join.inFlight()) ++running;
    }
    return running;
}

}  // namespace nurv
