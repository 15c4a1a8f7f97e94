#pragma once
// The bounded follow of one register operation: polled every 500 ms until a
// done test holds or 180 s have passed, with a "late" callback once the
// operation has lingered in a late state past a threshold.

#include "core/base/clock.h"
#include "fiscal/api/kassa_api_client.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace nurv {

inline constexpr std::chrono::seconds kKassaWaitLimit{180};
inline constexpr std::chrono::milliseconds kKassaPollInterval{500};
inline constexpr std::chrono::seconds kKassaLateThreshold{12};

using KassaOperationTest = std::function<bool(const KassaOperation&)>;

struct KassaWaitLate {
    Duration threshold = kKassaLateThreshold;
    std::function<void()> callback;
    KassaOperationTest test;
};

// GET of the operation, parsed.
QCoro::Task<KassaOperation> pollKassaOperation(KassaApiClient* client, std::string operationId);
// The "cancel" action with {}.
QCoro::Task<KassaOperation> requestTerminalCancel(KassaApiClient* client, std::string operationId);

// The last known operation; a failed poll keeps the previous answer.
QCoro::Task<KassaOperation> waitForKassaOperation(KassaApiClient* client, Clock* clock, KassaOperation operation,
                                                  KassaOperationTest done, KassaWaitLate late = {});

}  // namespace nurv
