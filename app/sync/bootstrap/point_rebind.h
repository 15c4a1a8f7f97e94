#pragma once
// The move of a next workspace to another point, run as an exclusive job of
// the sync run coalescer: the outbox is pushed first, and the move is
// refused while an unsent business operation would travel under the old
// point.

#include "core/async/run_budget.h"
#include "session/records/device_session.h"
#include "session/signin/network_budget.h"
#include "sync/transport/outbox_push.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class Clock;

inline constexpr const char* kPointNotConfirmedText = "Сервер не подтвердил выбранную точку";

class PointRebindServices {
public:
    virtual ~PointRebindServices() = default;

    virtual Clock& clock() = 0;
    virtual QCoro::Task<PushResult> pushOutboxEvents(OutboxPushParameters parameters) = 0;
    virtual std::vector<OutboxEventRecord> listUnsentOutboxEventsForRebind() = 0;
    virtual QCoro::Task<DeviceSession> ensureSyncDeviceRegistration(std::string pointExternalId) = 0;
    virtual QCoro::Task<void> refreshScopedUserAccess() = 0;
    // syncThenRefreshCashDrawer without the drawer refresh (point-scope
    // snapshot when required, 200 pages).
    virtual QCoro::Task<void> syncThenRefreshCashDrawer(NetworkBudget budget) = 0;
    virtual QCoro::Task<int> refreshCashDrawerState(int maxPoints) = 0;
};

// An event of the entity type "business_operations": one such unsent
// event keeps the workspace at its point.
bool isBusinessOperationEvent(const OutboxEventRecord& event);

// 20 s per request and one attempt until the run budget ends.
NetworkBudget pointRebindNetworkBudget(const RunBudget& budget, const Clock& clock);

// True when the workspace now works at the requested point (trimmed);
// false, before the device is touched, when an unsent business_operations
// event remains after the push. A device bound to another point fails with
// "Сервер не подтвердил выбранную точку".
QCoro::Task<bool> rebindWorkspacePointJob(PointRebindServices* services, std::string pointExternalId, RunBudget budget);

}  // namespace nurv
