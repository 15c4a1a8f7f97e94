#pragma once
// The change pull: pages of the server's change feed written into the entity
// cache, each with its cursor in one transaction, a snapshot when the
// server says the device is too far behind, and the acknowledgement of the
// final cursor.

#include "core/base/json.h"
#include "session/signin/network_budget.h"
#include "sync/pull/sync_transport_service.h"

#include <QCoroTask>

#include <cstdint>
#include <set>
#include <string>

namespace nurv {

class ApiClient;
class EntityCacheStore;
class MainDatabase;

struct AppliedPageResult {
    std::int64_t cursor = 0;
    int applied = 0;
    std::set<std::string> changedTypes;
};

// The stored cursor; 0 when absent or unreadable.
std::int64_t readSyncCursor(MainDatabase& database);

// Writes one page: its changes (protected rows and older revisions
// skipped), the cash drawer marker and the cursor in one transaction. A
// `changes` member that is not a list is a format error and writes nothing.
AppliedPageResult applyPulledPage(EntityCacheStore& store, const Json& page, const std::string& dataScope);

// POST /api/sync/ack {device_id, cursor, applied_count}; the answer is not read.
QCoro::Task<void> postSyncAck(ApiClient& api, int appliedCount, std::int64_t cursor, std::string deviceId,
                              std::string deviceKey, int attempts, Duration timeout);

// Up to `pageLimit` pages from the stored cursor, then the acknowledgement.
QCoro::Task<PullResult> pullChangePages(SyncTransportService* service, int pageLimit, NetworkBudget budget);
// The same with one re-registration and re-run after a device rejection.
QCoro::Task<PullResult> pullWithDeviceRecovery(SyncTransportService* service, int pageLimit, NetworkBudget budget);
// The pull in flight whatever the arguments, else a new one on the
// transport chain.
QCoro::Task<PullResult> pullChangesCoalesced(SyncTransportService* service, int pageLimit, NetworkBudget budget);

}  // namespace nurv
