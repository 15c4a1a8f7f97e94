#pragma once
// One result entry of the command interface, checked whole before any of it
// is used, and the text that describes its error.

#include "core/base/json.h"
#include "sync/outbox/outbox_submission.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct OperationCommandResult {
    // applied, duplicate_applied, conflict, rejected, identity_mismatch,
    // retryable_error
    std::string outcome;
    std::string event_id;      // lower-case
    std::string operation_id;  // lower-case
    std::string kind;          // trimmed
    std::string payload_hash;  // 64 lower-case hex digits
    std::optional<Json> result;
    std::optional<Json> error;
    Json entry;                            // the whole entry as received
    std::optional<std::string> operation;  // lower-case
    std::optional<std::int64_t> revision;  // above 0
};

// Checks the entry and reads it; a ContractFormatError names the first rule
// it breaks.
OperationCommandResult parseOperationCommandResult(const Json& entry);

// The result names the submission: event, operation, kind, hash and, when
// given, operation and revision. Else a ContractFormatError.
void verifyOperationResultIdentity(const OperationCommandResult& result, const OutboxSubmission& submission);

// The error's code, message and recommended action, or the result's own
// message, or a fixed text.
std::string describeOperationResultError(const OperationCommandResult& result);

}  // namespace nurv
