#include "fiscal/api/kassa_operation_wait.h"

#include "core/async/async_time.h"

#include <utility>

namespace nurv {

QCoro::Task<KassaOperation> pollKassaOperation(KassaApiClient* client, std::string operationId) {
    co_return co_await requestKassaOperation(client->kassaOperationAction(std::move(operationId), "", Json()));
}

QCoro::Task<KassaOperation> requestTerminalCancel(KassaApiClient* client, std::string operationId) {
    co_return co_await requestKassaOperation(
        client->kassaOperationAction(std::move(operationId), "cancel", Json::object()));
}

QCoro::Task<KassaOperation> waitForKassaOperation(KassaApiClient* client, Clock* clock, KassaOperation operation,
                                                  KassaOperationTest done, KassaWaitLate late) {
    const Instant deadline = clock->now() + kKassaWaitLimit;
    int lateCount = 0;
    bool lateTold = false;
    const auto checkLate = [&] {
        if (!late.test || !late.callback || lateTold) return;
        lateCount = late.test(operation) ? lateCount + 1 : 0;
        if (lateCount > 1 && kKassaPollInterval * (lateCount - 1) >= late.threshold) {
            lateTold = true;
            late.callback();
        }
    };
    checkLate();
    while (!done(operation)) {
        if (!(clock->now() < deadline)) break;
        co_await sleepFor(clock, kKassaPollInterval);
        try {
            KassaOperation next = co_await pollKassaOperation(client, operation.operationId);
            // An answer without its id still names the operation followed.
            if (next.operationId.empty()) next.operationId = operation.operationId;
            operation = std::move(next);
        } catch (...) {
            // A failed poll keeps the last known answer; the next one follows.
        }
        checkLate();
    }
    co_return operation;
}

}  // namespace nurv
