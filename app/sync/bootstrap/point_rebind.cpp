#include "sync/bootstrap/point_rebind.h"

#include "core/base/errors.h"
#include "core/base/text.h"

namespace nurv {

bool isBusinessOperationEvent(const OutboxEventRecord& event) { return event.entity_type == "business_operations"; }

NetworkBudget pointRebindNetworkBudget(const RunBudget& budget, const Clock& clock) {
    return NetworkBudget{clock.now() + budget.remaining(), std::chrono::seconds(20), 1};
}

QCoro::Task<bool> rebindWorkspacePointJob(PointRebindServices* services, std::string pointExternalId,
                                          RunBudget budget) {
    const std::string point = trimText(pointExternalId);
    const NetworkBudget network = pointRebindNetworkBudget(budget, services->clock());

    OutboxPushParameters push;
    push.force = true;
    push.refreshDrawer = false;
    push.budget = network;
    co_await services->pushOutboxEvents(push);

    for (const OutboxEventRecord& event : services->listUnsentOutboxEventsForRebind()) {
        if (isBusinessOperationEvent(event)) co_return false;
    }

    const DeviceSession device = co_await services->ensureSyncDeviceRegistration(point);
    if (!device.scopeAll && trimText(device.pointId) != point) throw StateError(kPointNotConfirmedText);

    co_await services->refreshScopedUserAccess();
    co_await services->syncThenRefreshCashDrawer(network);
    co_await services->refreshCashDrawerState(1);
    co_return true;
}

}  // namespace nurv
