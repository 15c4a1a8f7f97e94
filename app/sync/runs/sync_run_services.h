#pragma once
// The services a sync run's phases call, behind one interface so that the
// shell binds them to its workspace and tests replace them.

#include "session/signin/network_budget.h"
#include "sync/pull/sync_transport_service.h"
#include "sync/transport/outbox_push.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class SyncRunServices {
public:
    virtual ~SyncRunServices() = default;

    virtual Clock& clock() = 0;
    // The role code of the signed-in user as received; nothing when no user
    // is signed in.
    virtual std::optional<std::string> signedInRole() = 0;
    // The sync device for the signed-in user, or the stored one without a login.
    virtual QCoro::Task<void> ensureSyncDeviceRegistration(NetworkBudget budget, bool acceptStoredWithoutLogin) = 0;

    virtual QCoro::Task<PushResult> pushOutboxEvents(OutboxPushParameters parameters) = 0;
    // The pull without the point-scope snapshot before it and without the
    // drawer refresh after it.
    virtual QCoro::Task<PullResult> pullChanges(NetworkBudget budget, int pageLimit) = 0;
    virtual std::optional<std::string> readPointScopeSnapshotMarker() = 0;
    // The snapshot phase without the drawer refresh.
    virtual QCoro::Task<SnapshotPhaseResult> runAuthoritativeSnapshot(NetworkBudget budget) = 0;
    virtual bool isAuthoritativeSnapshotDue() = 0;

    // Optional phases.
    virtual QCoro::Task<int> refreshCashDrawerState(int maxPoints) = 0;
    virtual QCoro::Task<int> uploadClientPhotos(int limit, Duration timeout, std::optional<Instant> deadline,
                                                bool force) = 0;
    virtual QCoro::Task<void> syncCatalogSearchLearning() = 0;
};

}  // namespace nurv
