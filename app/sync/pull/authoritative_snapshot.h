#pragma once
// The authoritative snapshot: the server's whole state of the tables a device
// sees replaces their cached rows (except rows that undelivered local work
// protects), moves the sync cursor and resolves the reconciliation tasks of
// rejected events, all in one transaction; failures back off.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "session/signin/network_budget.h"
#include "sync/pull/sync_transport_service.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class EntityCacheStore;

inline constexpr const char* kAuthoritativeSnapshotVersionKey = "next_authoritative_snapshot_version";
inline constexpr const char* kAuthoritativeSnapshotAtKey = "next_authoritative_snapshot_at";
inline constexpr const char* kAuthoritativeSnapshotVersion = "9";
// The rows refused events changed that a snapshot could not write yet (local
// work on its way protected them): {"<entity type>": ["<id>", ...]}.
inline constexpr const char* kRefusedRowsToRereadKey = "next_refused_rows_to_reread";
inline constexpr const char* kSnapshotDeadlineReachedText = "background synchronization deadline reached";

struct SnapshotApplyResult {
    std::int64_t cursor = 0;
    int rowsWritten = 0;
    int rowsDeleted = 0;
};

// A budgeted snapshot asked for while the back-off after failures runs.
class SnapshotDeferredError : public AppError {
public:
    explicit SnapshotDeferredError(Instant retryAt)
        : AppError("Authoritative snapshot deferred until " + retryAt.toUtc().toIso8601()), retryAt_(retryAt) {}
    Instant retryAt() const { return retryAt_; }

private:
    Instant retryAt_;
};

// Open reconciliation tasks exist but none can be claimed now.
class ReconciliationPendingError : public StateError {
public:
    ReconciliationPendingError()
        : StateError(
              "Ожидается восстановление серверного состояния. Следующая попытка будет выполнена автоматически.") {}
};

// 0 below 1 failure, then 1, 2, 4 and 8 minutes, 15 minutes from the fifth.
Duration snapshotBackoffDelay(int failures);
// 180 s, or nothing once the budget's deadline has passed.
std::optional<Duration> snapshotRequestTimeout(const NetworkBudget& budget, const Clock& clock);

// GET /api/sync/snapshot for the device: one attempt, 180 s, a time-out
// that leaves the offline window closed.
QCoro::Task<Json> fetchAuthoritativeSnapshot(ApiClient& api, std::string deviceId, std::string deviceKey);

// Applies a snapshot document for the data scope and resolves the tasks of
// `eventIds`; a format or count failure changes nothing. The rows the
// refused events of the tasks changed that the snapshot could not write get
// revision 0 and are kept to be re-read (kRefusedRowsToRereadKey).
SnapshotApplyResult applyAuthoritativeSnapshot(EntityCacheStore& store, const Json& document,
                                               const std::string& dataScope, const std::vector<std::string>& eventIds);

// Downloads and applies one snapshot; a failure counts for the back-off.
QCoro::Task<SnapshotApplyResult> fetchAndApplyAuthoritativeSnapshot(SyncTransportService* service, DeviceSession device,
                                                                    std::vector<std::string> eventIds = {});

// Fails with SnapshotDeferredError when the budget has a deadline and the
// back-off still runs.
void throwIfSnapshotDeferred(const SyncTransportService& service, const NetworkBudget& budget);

// Restores the server state for the claimable reconciliation tasks; without
// open tasks, takes a snapshot when rows refused events left
// (kRefusedRowsToRereadKey) are no longer protected; nothing when there is
// neither or no time is left.
QCoro::Task<std::optional<SnapshotPhaseResult>> runReconciliationSnapshot(SyncTransportService* service,
                                                                          NetworkBudget budget, bool force = false);
// A forced reconciliation, else a plain snapshot when time and back-off allow.
QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshotPhase(SyncTransportService* service, NetworkBudget budget);
// The snapshot phase in flight, or a new one on the transport chain with
// device recovery.
QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshotCoalesced(SyncTransportService* service, NetworkBudget budget);

}  // namespace nurv
