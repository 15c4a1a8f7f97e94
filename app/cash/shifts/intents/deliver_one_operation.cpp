/*
 * Queues a receipt probe for one operation, followed by a forced reconciliation snapshot, as a
 * single serial step of the sync transport.
 */
#include "cash/shifts/intents/deliver_one_operation.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "session/signin/network_budget.h"
#include "sync/pull/authoritative_snapshot.h"
#include "sync/transport/receipt_probes.h"

#include <functional>
#include <utility>

namespace nurv {

namespace {

QCoro::Task<void> deliverOneOperationStep(SyncTransportService* service, std::string operationId,
                                          NetworkBudget budget) {
    co_await probeDeadLetterReceipts(service, 1, budget, operationId);
    co_await runReconciliationSnapshot(service, budget, true);
}

}  // namespace

QCoro::Task<void> deliverOneOperation(SyncTransportService& service, std::string operationId) {
    const std::string id = toLowerText(trimText(operationId));
    if (id.empty()) throw ArgumentError("operationId: Operation id must not be empty.");
    // The deadline is fixed before the step is queued, so waiting behind earlier transport work
    // uses it up: after 30 s in the queue, 60 s remain.
    const NetworkBudget budget{service.clock().now() + kDeliverOneOperationBudget, std::chrono::seconds(25), 1};
    SyncTransportService* owner = &service;
    // Captures copies, and the step takes its arguments by value, so its coroutine frame doesn't
    // depend on this closure.
    std::function<QCoro::Task<void>()> step = [owner, id, budget]() {
        return deliverOneOperationStep(owner, id, budget);
    };
    co_await service.runSyncTransportSerially<void>(std::move(step));
}

}  // namespace nurv
