#include "commands/claims/receipt_recording.h"

#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {

QCoro::Task<bool> recordReceiptOrFlagAttention(PilotDeliveryOutcomes* outcomes, CommandDeliveryClaim claim,
                                               CommandReceipt receipt, bool retainLease) {
    bool contradicted = false;
    try {
        co_await outcomes->recordCommandReceipt(claim, std::move(receipt), retainLease);
    } catch (const NurvV3PilotDatabaseException& problem) {
        const std::string& code = problem.code();
        contradicted = code == "receipt_hash_mismatch" || code == "receipt_sequence_regression" ||
                       code == "receipt_status_regression";
        if (!contradicted) throw;
    }
    if (!contradicted) co_return true;
    co_await outcomes->markCommandAttention(std::move(claim), kReceiptHistoryMismatchCode);
    co_return false;
}

}  // namespace nurv
