/*
 * Turns the outcome of a delivery attempt into a single store call, adding the next probe time and
 * a sanitised error code where they apply. The claim is moved into that call, so it cannot be used
 * again afterwards. Draining and grant secrets are forwarded, with draining subject to the
 * caller's mode.
 */
#include "commands/store/pilot_delivery_outcomes.h"

#include "commands/delivery/delivery_decisions.h"
#include "core/base/errors.h"

namespace nurv {

QCoro::Task<StoredReceipt> PilotDeliveryOutcomes::recordCommandReceipt(CommandDeliveryClaim claim,
                                                                       CommandReceipt receipt, bool retainLease) {
    std::optional<Instant> nextProbeAt;
    // A receipt that is not retryable leaves the time empty, so no probe is requested for it.
    if (receipt.retryable) nextProbeAt = currentUtcTime() + kReceiptProbeDelay;
    co_return co_await store_->journalCommandReceipt(std::move(claim), commandReceiptToJson(receipt), nextProbeAt,
                                                     retainLease);
}

QCoro::Task<void> PilotDeliveryOutcomes::scheduleReceiptProbe(CommandDeliveryClaim claim, std::string errorCode) {
    co_await store_->moveClaimedCommandToProbe(std::move(claim), sanitizeDeliveryErrorCode(errorCode),
                                               currentUtcTime() + kReceiptProbeDelay);
}

QCoro::Task<void> PilotDeliveryOutcomes::scheduleReceiptProbeAt(CommandDeliveryClaim claim, std::string errorCode,
                                                                Instant nextProbeAt) {
    // A time equal to now passes; an earlier one throws before the store is touched, leaving the
    // claimed command as it was.
    if (nextProbeAt < currentUtcTime()) throw ArgumentError("nextProbeAt must not be before now");
    co_await store_->moveClaimedCommandToProbe(std::move(claim), sanitizeDeliveryErrorCode(errorCode),
                                               nextProbeAt.toUtc());
}

QCoro::Task<void> PilotDeliveryOutcomes::markCommandAttention(CommandDeliveryClaim claim, std::string errorCode) {
    co_await store_->moveClaimedCommandToAttention(std::move(claim), sanitizeDeliveryErrorCode(errorCode));
}

QCoro::Task<void> PilotDeliveryOutcomes::drainStoredCommands(std::string organizationId, std::string deviceId,
                                                             PilotDrainMode mode) {
    // Skip ends the task without a store call, so stored commands stay as they are.
    if (mode == PilotDrainMode::skip) co_return;
    co_await store_->drainStoredCommands(std::move(organizationId), std::move(deviceId));
}

QCoro::Task<void> PilotDeliveryOutcomes::withOfflineGrantSecret(std::string grantId,
                                                                std::function<QCoro::Task<void>(std::string)> action) {
    // The store passes the secret straight to `action`; it does not travel through this method.
    co_await store_->withOfflineGrantSecret(std::move(grantId), std::move(action));
}

}  // namespace nurv
