#include "sync/transport/stuck_front_ways.h"

#include "core/base/errors.h"
#include "session/signin/network_budget.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/pull/authoritative_snapshot.h"

#include <functional>
#include <utility>

namespace nurv {

namespace {

constexpr std::chrono::seconds kWayOutBudget{90};

NetworkBudget wayOutBudget(SyncTransportService& service) {
    return NetworkBudget{service.clock().now() + kWayOutBudget, std::chrono::seconds(25), 1};
}

QCoro::Task<void> reconcileStep(SyncTransportService* service, NetworkBudget budget) {
    static_cast<void>(co_await runReconciliationSnapshot(service, budget, true));
}

QCoro::Task<void> setAsideStep(SyncTransportService* service, StuckFrontEvent stuck, NetworkBudget budget) {
    if (stuckFrontWayOf(stuck.kind) != StuckFrontWay::setAside ||
        !service->outbox().setAsideHeldEvent(stuck.event, setAsideReasonOf(stuck.kind))) {
        throw StateError(kStuckEventChangedText);
    }
    co_await reconcileStep(service, budget);
}

}  // namespace

QCoro::Task<void> reconcileHeldEvents(SyncTransportService& service) {
    SyncTransportService* owner = &service;
    const NetworkBudget budget = wayOutBudget(service);
    std::function<QCoro::Task<void>()> step = [owner, budget]() { return reconcileStep(owner, budget); };
    co_await service.runSyncTransportSerially<void>(std::move(step));
}

QCoro::Task<void> setAsideStuckFrontEvent(SyncTransportService& service, StuckFrontEvent stuck) {
    SyncTransportService* owner = &service;
    const NetworkBudget budget = wayOutBudget(service);
    std::function<QCoro::Task<void>()> step = [owner, stuck = std::move(stuck), budget]() {
        return setAsideStep(owner, stuck, budget);
    };
    co_await service.runSyncTransportSerially<void>(std::move(step));
}

}  // namespace nurv
