/*
 * Both recording functions try to write the receipt and sort failures by problem code: the three
 * history contradictions become an attention transition, and the rest is rethrown. They differ in
 * the way to the database, one through the outcomes object and one through the transport's own
 * database and settings. Matching a receipt to its command is a separate check that writes
 * nothing.
 */
#include "commands/claims/receipt_recording.h"

#include "commands/claims/command_receipt_journal.h"
#include "commands/claims/command_transitions.h"
#include "commands/envelope/command_envelope.h"
#include "commands/proofs/payout_adjudication_proof.h"
#include "commands/transport/v3_command_transport.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <optional>
#include <utility>

namespace nurv {

bool isReceiptHistoryContradiction(const std::string& code) {
    return code == "receipt_hash_mismatch" || code == "receipt_sequence_regression" ||
           code == "receipt_status_regression";
}

QCoro::Task<bool> recordReceiptOrFlagAttention(PilotDeliveryOutcomes* outcomes, CommandDeliveryClaim claim,
                                               CommandReceipt receipt, bool retainLease) {
    // The handler only sets this flag, because co_await is not allowed in a catch block and the
    // attention transition must be awaited.
    bool contradicted = false;
    try {
        // The claim is passed without a move because the attention path below still needs it; the
        // receipt is not used again.
        co_await outcomes->recordCommandReceipt(claim, std::move(receipt), retainLease);
    } catch (const NurvV3PilotDatabaseException& problem) {
        contradicted = isReceiptHistoryContradiction(problem.code());
        if (!contradicted) throw;
    }
    if (!contradicted) co_return true;
    co_await outcomes->markCommandAttention(std::move(claim), kReceiptHistoryMismatchCode);
    co_return false;
}

QCoro::Task<bool> recordReceiptOrFlagAttention(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                               CommandReceipt receipt, bool retainLease) {
    ClientPilotDatabase* database = &transport->database();
    std::optional<Instant> nextProbeAt;
    // For a receipt that is not retryable the time stays empty and no next probe is handed on.
    if (receipt.retryable) nextProbeAt = database->now() + transport->durations().probeRetryDelay;
    bool contradicted = false;
    try {
        co_await recordCommandReceipt(database, transport->allowsReceiptV2(), claim, nextProbeAt,
                                      commandReceiptToJson(receipt), retainLease);
    } catch (const NurvV3PilotDatabaseException& problem) {
        contradicted = isReceiptHistoryContradiction(problem.code());
        if (!contradicted) throw;
    }
    if (!contradicted) co_return true;
    co_await moveClaimedCommandToAttention(database, std::move(claim), kReceiptHistoryMismatchCode);
    co_return false;
}

bool receiptMatchesCommand(const PilotCommandRecord& command, const CommandReceipt& receipt) {
    // The id alone is not enough: the hash ties the receipt to the exact envelope stored for that
    // operation.
    if (receipt.operationId != command.operationId || receipt.requestHash != command.envelopeSha256) return false;
    try {
        checkAdjudicationReceiptEntities(parseCommandEnvelope(command.envelope), receipt);
    } catch (const FormatError&) {
        return false;
    }
    return true;
}

}  // namespace nurv
