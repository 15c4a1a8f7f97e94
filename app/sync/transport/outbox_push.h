#pragma once
// The push phase: cycles of outbox repairs, receipt probes, batch passes
// through each event's submit transport and the reconciliation snapshot,
// under a push-level and a cycle-level single flight where a forced request
// runs once after a light one.

#include "cache/store/outbox_event_record.h"
#include "session/signin/network_budget.h"
#include "sync/transport/forced_single_flight.h"

#include <QCoroTask>

#include <exception>
#include <set>
#include <string>
#include <vector>

namespace nurv {

class CashDrawerStateRefresher;
class OperationCapabilityCache;
class SyncTransportService;

struct OutboxPushParameters {
    int eventsPerClaim = 100;
    int cycles = 20;
    int probesPerCycle = 20;
    bool force = false;
    NetworkBudget budget = NetworkBudget::withoutDeadline();
    bool refreshDrawer = true;
};

struct PushResult {
    int sent = 0;
    int applied = 0;
    int failed = 0;
    int probeApplied = 0;
    int probeFailed = 0;
    int rebased = 0;
    std::set<std::string> changedScopes;
    bool reconciled = false;
    // Events put back untried because the server does not confirm odometer
    // support (and the events held with them): not rejected by the server,
    // so apart from `failed`.
    int heldBack = 0;
    bool operator==(const PushResult&) const = default;
};

// How a failed batch releases its events.
struct BatchFailureRelease {
    std::string failureClass;
    std::string lastError;  // empty: none
    bool countsAsAttempt = true;
};
BatchFailureRelease classifyBatchFailure(const std::exception_ptr& failure);

// Back to Pending without counting an attempt, as an incomplete response.
void releaseBlockedOutboxEvents(SyncTransportService& service, const std::vector<OutboxEventRecord>& claimed,
                                const std::string& text);

// One batch pass: claim, cut into runs of one transport, send in order.
QCoro::Task<PushResult> sendOutboxBatch(SyncTransportService* service, OperationCapabilityCache* capabilities,
                                        int eventsPerClaim, bool force, NetworkBudget budget);

class OutboxPusher {
public:
    // `drawer` and `cashDrawerDirty` (the shell's flag) may be null.
    OutboxPusher(SyncTransportService& service, OperationCapabilityCache& capabilities,
                 CashDrawerStateRefresher* drawer = nullptr, bool* cashDrawerDirty = nullptr);

    QCoro::Task<PushResult> pushOutboxEvents(OutboxPushParameters parameters = {});
    QCoro::Task<PushResult> runOutboxPushCycle(OutboxPushParameters parameters);

private:
    QCoro::Task<PushResult> runPush(OutboxPushParameters parameters);
    QCoro::Task<PushResult> runOutboxPushCycleBody(OutboxPushParameters parameters);

    SyncTransportService* service_;
    OperationCapabilityCache* capabilities_;
    CashDrawerStateRefresher* drawer_;
    bool* cashDrawerDirty_;
    ForcedSingleFlight<PushResult> pushes_;
    ForcedSingleFlight<PushResult> cycles_;
};

}  // namespace nurv
