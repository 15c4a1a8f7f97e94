#pragma once
// The outcomes of one delivery attempt, forwarded to the pipeline store with
// their times taken from one clock: a journaled receipt, a later receipt
// probe, local attention; and the drain and grant-secret operations.

#include "commands/store/pilot_command_store.h"
#include "commands/wire/command_receipt.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

inline constexpr Duration kReceiptProbeDelay = std::chrono::seconds(60);

class PilotDeliveryOutcomes {
public:
    PilotDeliveryOutcomes(PilotCommandStore& store, const Clock& clock) : store_(&store), clock_(&clock) {}

    Instant currentUtcTime() const { return clock_->now().toUtc(); }

    // A retryable receipt is probed again in 60 s.
    QCoro::Task<StoredReceipt> recordCommandReceipt(CommandDeliveryClaim claim, CommandReceipt receipt,
                                                    bool retainLease);
    // Probe in 60 s; the code sanitised.
    QCoro::Task<void> scheduleReceiptProbe(CommandDeliveryClaim claim, std::string errorCode);
    // Probe at `nextProbeAt`, which must not be before now (ArgumentError).
    QCoro::Task<void> scheduleReceiptProbeAt(CommandDeliveryClaim claim, std::string errorCode, Instant nextProbeAt);
    QCoro::Task<void> markCommandAttention(CommandDeliveryClaim claim, std::string errorCode);

    // skip does nothing.
    QCoro::Task<void> drainStoredCommands(std::string organizationId, std::string deviceId, PilotDrainMode mode);
    QCoro::Task<void> withOfflineGrantSecret(std::string grantId, std::function<QCoro::Task<void>(std::string)> action);

private:
    PilotCommandStore* store_;
    const Clock* clock_;
};

}  // namespace nurv
