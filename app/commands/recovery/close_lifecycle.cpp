/*
 * Maps the latest receipt of a stored close to the local rows that must still exist.
 * closeLifecycleExpectation first proves that the command row holds the caller's envelope, then
 * hands over to storedCloseLifecycleExpectation, which reads the receipt with the highest
 * sequence, ties it to the row's envelope digest and decides by status. In each result exactly one
 * of the two overlay flags is true.
 */
#include "commands/recovery/close_lifecycle.h"

#include "commands/claims/command_receipt_journal.h"
#include "commands/database/pilot_return_feed.h"
#include "commands/fields/pilot_problem.h"
#include "core/json/canonical_json.h"

#include <exception>
#include <optional>
#include <string>

namespace nurv {

namespace {

// A missing, non-text or unparsable envelope becomes an empty result, so the caller reports it
// with the same problem code as a wrong identity.
std::optional<CommandEnvelope> lifecycleStoredEnvelope(const Json& commandRow) {
    try {
        const Json* text = findMember(commandRow, "envelope_json");
        if (!text || !text->is_string()) return std::nullopt;
        return parseCommandEnvelope(decodeStoredCanonicalJsonObject(text->get<std::string>()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

CloseLifecycleExpectation closeLifecycleExpectation(SqliteDatabase& transaction, const CommandEnvelope& envelope,
                                                    const Json& commandRow) {
    const std::optional<CommandEnvelope> stored = lifecycleStoredEnvelope(commandRow);
    if (!stored || stored->operationId() != envelope.operationId() ||
        stored->organizationId() != envelope.organizationId() || stored->deviceId() != envelope.deviceId())
        raisePilotProblem("rental_close_replay_command_invalid", "Durable replay command identity is invalid.");
    return storedCloseLifecycleExpectation(transaction, *stored, commandRow);
}

CloseLifecycleExpectation storedCloseLifecycleExpectation(SqliteDatabase& transaction, const CommandEnvelope& stored,
                                                          const Json& commandRow) {
    const std::optional<Json> receiptRow = transaction.queryOne(
        "SELECT * FROM nurv_v3_receipt_events WHERE operation_id = ? ORDER BY receipt_sequence DESC LIMIT 1",
        {stored.operationId()});
    // The values follow the field order: shadow retained, overlays retained, overlays released.
    // Without a receipt the close counts as open.
    if (!receiptRow) return {true, true, false};
    const CommandReceipt receipt = readStoredCloseReceipt(*receiptRow, stored);
    const Json* rowDigest = findMember(commandRow, "envelope_sha256");
    if (!rowDigest || !rowDigest->is_string() || receipt.requestHash != rowDigest->get<std::string>())
        raisePilotProblem("rental_close_replay_receipt_invalid",
                          "Definitive replay receipt identity or integrity is invalid.");
    // An accepted close gives up its shadow at once, while its overlays wait for the reconciled
    // feed: false, true, false before it and false, false, true after.
    if (receipt.status == "applied" || receipt.status == "duplicate") {
        const bool reconciled = isCloseReceiptReconciled(transaction, stored, receipt);
        return {false, !reconciled, reconciled};
    }
    // A retryable conflict does not match here and falls through to the last return, which keeps
    // everything.
    if (receipt.status == "rejected" || (receipt.status == "conflict" && !receipt.retryable))
        return {false, false, true};
    return {true, true, false};
}

}  // namespace nurv
