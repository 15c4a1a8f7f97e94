#pragma once
// Reading a receipt probe's answer strictly: the combination of its fields,
// the action it leads to, the agreement of an attached operation result, and
// the redaction of failure texts stored with a probe.

#include "core/base/json.h"
#include "sync/outbox/outbox_submission.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

enum class ReceiptRecoveryAction {
    applyWithoutResend,
    rejectPendingReconcile,
    allowExactRetry,
    blockForIdentityMismatch
};

struct ReceiptRecoveryDecision {
    ReceiptRecoveryAction action = ReceiptRecoveryAction::allowExactRetry;
    std::string_view status;  // the outbox status it leads to
    bool operator==(const ReceiptRecoveryDecision&) const = default;
};

// The action of a valid answer; `resultStatus` is "duplicate" for a
// duplicate_applied receipt.
ReceiptRecoveryDecision classifyReceiptRecovery(std::string_view probeStatus,
                                                const std::optional<std::string>& resultStatus);

// Checks the answer for the probed event; a FormatError names the broken rule.
ReceiptRecoveryDecision validateReceiptProbeResponse(const Json& answer, const std::string& eventId);

// An attached `operation_result` must name the event and agree with the action.
void verifyProbeOperationResult(const Json& answer, const ReceiptRecoveryDecision& decision,
                                const OutboxSubmission& event);

// The text stored as a probe's recovery error: one line, credentials
// replaced by "=<redacted>", at most 500 characters.
std::string redactProbeFailureText(std::string_view text);

}  // namespace nurv
