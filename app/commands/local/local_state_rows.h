#pragma once
// The rows of the local state read, each checked again before it is used: a
// stored command with its latest receipt against its digest, identity, scope
// and sequence; a cached client projection against its organization, type
// and digest; a local blacklist shadow against its scope and digest. Every
// inconsistency raises NurvV3ClientPilotMutationException with its code.

#include "commands/envelope/command_envelope.h"
#include "commands/wire/command_receipt.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct LocalCommandRecord {
    CommandEnvelope envelope;
    std::int64_t localSequence = 0;
    std::string status;
    std::optional<std::string> lastErrorCode;
    std::optional<CommandReceipt> latestReceipt;
    std::optional<std::int64_t> latestServerChangeCursor;
};

// A row of the command query (nurv_v3_commands with latest_receipt_sequence,
// latest_receipt_json, latest_server_change_cursor and local_applied_cursor).
LocalCommandRecord readLocalCommandRecord(const Json& row, const std::string& deviceId,
                                          const std::string& organizationId);

struct CachedProjection {
    std::string organizationId;
    std::string entityType;  // client_blacklist_projections or client_club_card_projections
    std::string entityId;
    std::int64_t revision = 0;
    std::optional<Json> payload;  // none for a tombstone
    bool tombstone = false;
    std::string sourceOperationId;
};

CachedProjection readCachedProjection(const Json& row, const std::string& organizationId);

struct LocalBlacklistShadow {
    std::string organizationId;
    std::string entityType;
    std::string entityId;  // the client id
    std::int64_t revision = 0;
    Json payload;  // operation_id, contract, lane and the command's payload
    std::string sourceOperationId;
};

LocalBlacklistShadow readLocalBlacklistShadow(const Json& row, const std::string& organizationId);

}  // namespace nurv
