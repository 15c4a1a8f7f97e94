#pragma once
// The fetch of a point's authoritative drawer from the server and its
// storage: one request in flight per point (a forced fetch waits for the
// running one and then starts one of its own), and a fetched state never
// stored over a newer stored one or over an optimistic one still pending.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/lists/cash_drawer_state_reader.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/async/in_flight_join.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/net/api_client.h"
#include "session/records/device_session.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace nurv {

struct CashDrawerFetchOptions {
    bool force = false;
    int attempts = 3;
    Duration timeout = std::chrono::seconds(25);
};

// One GET "/api/cash/drawer/{point}" with the device's credentials (each
// header sent only when not blank) and no bearer token; transport errors
// pass through. The point id enters the path only as a canonical UUID,
// percent-encoded; any other id is refused before anything is sent.
QCoro::Task<Json> cashDrawerRequest(ApiClient& api, std::string deviceId, std::string deviceKey, int attempts,
                                    std::string pointId, Duration timeout);

// The drawer answer for the point: "state" must be an object ("Сервер не
// вернул состояние кассы точки.") of that point ("Сервер вернул кассу другой
// точки."); values read leniently; never an optimistic operation id.
CashDrawerSnapshot parseCashDrawerSnapshot(const Json& answer, const std::string& pointId);

// The stored snapshot stays when it is complete and the fetched one has no
// version, a lower one, or the same one observed not later (or at no time).
bool isStoredDrawerSnapshotNotOlder(const CashDrawerSnapshot& stored, const CashDrawerSnapshot& fetched);

// Inside the caller's transaction: the pending optimistic snapshot, else
// the stored one that is not older, else the fetched one, which is then
// stored with the global setting delivered beside it and the last
// confirmed sequence it holds. The stored one also stays while a cash event
// of the point is out with its fate unknown, or was confirmed after
// `confirmedBefore`, the last confirmed sequence when the reading was asked
// for: the fetched reading may or may not hold it. The result's open shift
// must be cached.
CashDrawerSnapshot resolveFetchedDrawerSnapshot(EntityCacheStore& store, SqliteDatabase& db,
                                                const CashDrawerSnapshot& fetched, const Json& setting,
                                                std::int64_t confirmedBefore);

class CashDrawerFetcher final : public CashDrawerSnapshotFetcher {
public:
    using DeviceSessionLoader = std::function<std::optional<DeviceSession>()>;

    CashDrawerFetcher(EntityCacheStore& store, ApiClient& api, DeviceSessionLoader deviceSession);

    // The point's server id is its external id, trimmed ("Cash drawer API is
    // not configured" when blank); points that differ only in letter case
    // share one request.
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerSnapshot(RentalPoint point, CashDrawerFetchOptions options);
    // Unforced.
    QCoro::Task<CashDrawerSnapshot> fetchCashDrawerSnapshot(RentalPoint point, int attempts, Duration timeout) override;

    // The drawer request with the registered device's credentials, its
    // reading and its storage.
    QCoro::Task<CashDrawerSnapshot> requestCashDrawerSnapshot(std::string pointId, int attempts, Duration timeout);

    // The device session, or the state error "Sync device is not registered".
    DeviceSession requireRegisteredSyncDevice();

    // Points whose request runs now.
    std::size_t requestsInFlight() const;

private:
    EntityCacheStore& store_;
    ApiClient& api_;
    DeviceSessionLoader deviceSession_;
    std::map<std::string, InFlightJoin<CashDrawerSnapshot>> inFlight_;
};

}  // namespace nurv
