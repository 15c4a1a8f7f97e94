#pragma once
// The server's receipt for one command, as submit and receipt probe answers
// carry it and the receipt journal keeps it. parseCommandReceipt reads it
// strictly (ContractFormatError on any deviation).

#include "commands/envelope/authoritative_entity.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct CommandReceipt {
    std::string operationId;
    std::string requestHash;
    std::int64_t receiptSequence = 0;  // 0: ephemeral, never journaled
    std::string status;                // applied, duplicate, conflict, rejected, pending_external
    std::optional<std::string> reasonCode;
    std::optional<std::string> messageKey;
    bool retryable = false;
    std::optional<std::int64_t> serverRevision;
    Instant receivedAt;
    std::optional<Instant> appliedAt;
    std::optional<std::int64_t> changeCursor;
    std::vector<AuthoritativeEntity> authoritativeEntities;
    std::vector<std::string> resolutionActions;
    std::string correlationId;
    std::int64_t schemaVersion = 1;
};

CommandReceipt parseCommandReceipt(const Json& value, bool schema2Allowed);

// The fifteen keys in their fixed order; times by formatServerUtcTimestamp.
Json commandReceiptToJson(const CommandReceipt& receipt);

}  // namespace nurv
