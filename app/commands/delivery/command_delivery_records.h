#pragma once
// The records the delivery of stored commands relies on: a command row as
// the delivery sees it, the claim it holds while working on one command and
// the check that the claim is still exactly current, the lease token, and
// the receipt journal's rows.

#include "commands/wire/command_receipt.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/crypto/identifiers.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct PilotCommandRecord {
    std::string operationId;
    std::string organizationId;
    std::string deviceId;
    std::string offlineActorGrantId;
    Json envelope;  // decoded from envelope_json, read-only
    std::string envelopeSha256;
    std::int64_t localSequence = 0;
    std::int64_t deliveryOrder = 0;
    // pending, in_flight, retry, pending_external, applied, duplicate,
    // conflict, rejected or attention.
    std::string status;
    std::string nextDeliveryAction;  // submit, probe or none
    std::int64_t attemptCount = 0;
    std::optional<Instant> nextRetryAt;
    std::optional<std::string> lastErrorCode;
    Instant createdAt;
    Instant updatedAt;
};

// Malformed columns raise a FormatError naming the column; next_retry_at
// that does not parse reads as none.
PilotCommandRecord readPilotCommandRow(const Json& row);

struct CommandDeliveryClaim {
    PilotCommandRecord record;
    std::string leaseToken;
    Instant leaseExpiresAt;
    bool probe = false;  // the claim is for a receipt probe
};

// The live row (read again inside the writing transaction) still carries
// the claimed record, its lease token and an unexpired lease; else the
// coded problem command_lease_mismatch with `message`.
void requireDeliveryClaimCurrent(const Json& liveRow, const CommandDeliveryClaim& claim, const std::string& message,
                                 const Instant& now);

// A random version-4 UUID text from the source, or from the shared secure
// source when none is given.
std::string generateLeaseToken(const RandomSource& source);

// One receipt journal row.
struct StoredReceipt {
    std::string operationId;
    std::int64_t receiptSequence = 0;
    Json receipt;  // the receipt JSON object, read-only
    std::string receiptSha256;
    std::string status;
    std::optional<std::int64_t> serverChangeCursor;
    Instant receivedAt;
};

StoredReceipt readStoredReceiptRow(const Json& row);

// applied, duplicate and rejected rows are terminal; conflict unless its
// receipt is retryable; pending_external never.
bool isTerminalReceiptRow(const Json& row);

bool isAppliedOrDuplicateReceipt(const CommandReceipt& receipt);

}  // namespace nurv
