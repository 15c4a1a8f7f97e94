#pragma once
// Receipt probes: dead-lettered events are not sent again blindly; the
// server is asked whether it applied each one, and the strict reading of its
// answer moves the event to Applied, reconciliation, an exact retry or a
// block for review.

#include "core/base/json.h"
#include "session/signin/network_budget.h"
#include "sync/outbox/outbox_submission.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class ApiClient;
class SyncTransportService;

struct ProbeRunResult {
    int applied = 0;
    int failed = 0;
    bool anyApplied = false;
    bool operator==(const ProbeRunResult&) const = default;
};

// POST /api/operations/v1/receipts/probe, sent again with the payload when
// the server reports an identity mismatch.
QCoro::Task<Json> probeOperationReceipt(ApiClient& api, std::string deviceId, std::string deviceKey,
                                        OutboxSubmission submission, Duration timeout);
// POST /api/sync/receipt-probe.
QCoro::Task<Json> probeLegacyReceipt(ApiClient& api, std::string deviceId, std::string deviceKey,
                                     OutboxSubmission submission, Duration timeout);

// 60 s without a deadline, else the time left (at most 60 s); nothing once
// the deadline has passed.
std::optional<Duration> receiptProbeTimeout(const NetworkBudget& budget, const Clock& clock);

// Probes up to `limit` dead letters (or those of one business operation,
// identity mismatches included) one after another.
QCoro::Task<ProbeRunResult> probeDeadLetterReceipts(SyncTransportService* service, int limit, NetworkBudget budget,
                                                    std::optional<std::string> businessOperationId = std::nullopt);

}  // namespace nurv
