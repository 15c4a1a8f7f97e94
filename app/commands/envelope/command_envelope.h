#pragma once
// The command envelope: the one form in which every command of the pipeline
// is stored and sent. parseCommandEnvelope is the only way to make one; it
// reads the fourteen fields strictly and runs every envelope and payload
// contract check, raising ContractFormatError on the first failure.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

class CommandEnvelope {
public:
    const std::string& operationId() const { return operationId_; }
    const std::string& contract() const { return contract_; }
    const std::string& organizationId() const { return organizationId_; }
    const std::string& pointId() const { return pointId_; }
    const std::string& actorUserId() const { return actorUserId_; }
    const std::optional<std::string>& actorEmployeeId() const { return actorEmployeeId_; }
    const std::string& deviceId() const { return deviceId_; }
    const Instant& occurredAt() const { return occurredAt_; }
    std::int64_t clientSequence() const { return clientSequence_; }
    const std::optional<std::int64_t>& expectedRevision() const { return expectedRevision_; }
    const std::vector<std::string>& dependencies() const { return dependencies_; }
    // The normalised payload object, keys in their stored order.
    const Json& payload() const { return payload_; }
    const std::string& clientVersion() const { return clientVersion_; }
    std::int64_t schemaVersion() const { return schemaVersion_; }

private:
    CommandEnvelope() = default;
    friend CommandEnvelope parseCommandEnvelope(const Json& command);
    friend std::string commandEnvelopeSha256(const CommandEnvelope& envelope);

    std::string operationId_;
    std::string contract_;
    std::string organizationId_;
    std::string pointId_;
    std::string actorUserId_;
    std::optional<std::string> actorEmployeeId_;
    std::string deviceId_;
    Instant occurredAt_;
    std::int64_t clientSequence_ = 0;
    std::optional<std::int64_t> expectedRevision_;
    std::vector<std::string> dependencies_;
    Json payload_;
    // The payload's canonical text, written once when it was checked.
    std::string payloadCanonicalJson_;
    std::string clientVersion_;
    std::int64_t schemaVersion_ = 0;
};

// The 24 contract names of the frozen contract set.
const std::vector<std::string_view>& frozenCommandContracts();
bool isFrozenCommandContract(std::string_view contract);

CommandEnvelope parseCommandEnvelope(const Json& command);

// The fourteen fields in their stored order; occurred_at as
// "YYYY-MM-DDTHH:MM:SS[.ffffff]+00:00".
Json commandEnvelopeToJson(const CommandEnvelope& envelope);

// 64 lower-case hex digits: SHA-256 of the canonical JSON of the envelope.
std::string commandEnvelopeSha256(const CommandEnvelope& envelope);

}  // namespace nurv
