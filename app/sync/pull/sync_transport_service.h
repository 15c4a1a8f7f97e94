#pragma once
// The sync transport service of one workspace: the serial chain through which
// push, pull, snapshot and the cash register's shift calls reach the server
// one at a time, the pull and snapshot in flight, the snapshot back-off and
// the workspace's callbacks.

#include "core/async/in_flight_join.h"
#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"
#include "session/records/device_session.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace nurv {

class ApiClient;
class AuthSessionStore;
class EntityCacheStore;
class MainDatabase;
class OutboxRepository;

inline constexpr const char* kDeviceNotRegisteredText = "Next API device is not registered";

// The result of a pull: the final cursor, the changes written (snapshot rows
// included) and the entity types that changed ("*" after a snapshot).
struct PullResult {
    std::int64_t cursor = 0;
    int applied = 0;
    std::set<std::string> changedTypes;
};

struct SnapshotPhaseResult {
    int rowsWritten = 0;
    int rowsDeleted = 0;
    bool operator==(const SnapshotPhaseResult&) const = default;
};

// The data scope of a device: "*" for all points, else its point id, else "?".
std::string deviceDataScope(const DeviceSession& device);

class SyncTransportService {
public:
    SyncTransportService(ApiClient& api, AuthSessionStore& sessions, EntityCacheStore& cache, OutboxRepository& outbox,
                         Clock& clock = Clock::system());
    SyncTransportService(const SyncTransportService&) = delete;
    SyncTransportService& operator=(const SyncTransportService&) = delete;

    ApiClient& api() const { return api_; }
    AuthSessionStore& sessions() const { return sessions_; }
    EntityCacheStore& cache() const { return cache_; }
    OutboxRepository& outbox() const { return outbox_; }
    MainDatabase& database() const;
    Clock& clock() const { return clock_; }

    // Runs `op` (returning QCoro::Task<T>) after every operation chained
    // before it has ended, successfully or not.
    template <typename T, typename OpFn>
    QCoro::Task<T> runSyncTransportSerially(OpFn op) {
        return chain_.run<T>("sync_transport", std::move(op));
    }
    bool transportBusy() const { return chain_.busy("sync_transport"); }

    // The stored device session; "Next API device is not registered" without one.
    DeviceSession requireDeviceSession() const;

    // Hands the non-empty names to the workspace; a missing or failing
    // callback is ignored.
    void notifyWorkspace(const std::set<std::string>& changedTypes) const;

    // The workspace's callbacks: the changed entity types, and the
    // re-registration after the server refused the device.
    std::function<void(const std::set<std::string>&)> applySyncedScopes;
    std::function<QCoro::Task<void>()> reRegisterSyncDevice;

    // Single flights of the pull and the snapshot phase.
    InFlightJoin<PullResult> pullFlight;
    InFlightJoin<SnapshotPhaseResult> snapshotFlight;

    // The snapshot back-off: failures in a row and the time before which a
    // budgeted caller does not download again.
    int consecutiveSnapshotFailures = 0;
    std::optional<Instant> snapshotBackoffUntil;
    // The first reconciliation after start claims every open task.
    bool firstReconciliationClaim = true;

private:
    ApiClient& api_;
    AuthSessionStore& sessions_;
    EntityCacheStore& cache_;
    OutboxRepository& outbox_;
    Clock& clock_;
    KeyedSerializer chain_;
};

}  // namespace nurv
