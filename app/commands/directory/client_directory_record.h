#pragma once
// The v3 client directory record, the client mutation preconditions
// document "nurv.client_mutation_preconditions.v2" and the rule that a
// baseline agrees with the directory record it was taken against. Readers
// raise ContractFormatError; the comparison raises the pilot's coded
// problem "client_mutation_baseline_directory_mismatch".

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

struct ClientDirectoryRecord {
    std::int64_t schemaVersion = 1;
    std::string id;
    std::string organizationId;
    std::string name;
    std::string phoneDisplay;
    std::optional<std::string> phoneCanonical;
    std::optional<std::string> documentNumber;
    std::optional<std::string> documentNote;
    std::optional<std::string> referralSource;
    std::optional<std::string> registrationPointId;
    std::optional<std::string> registrationChannel;
    bool clubCard = false;
    bool isBlacklisted = false;
    std::optional<std::string> blacklistReason;
    std::optional<Instant> blacklistUpdatedAt;
    std::string balance;
    std::string bonusBalance;
    std::optional<std::string> comment;
    Instant createdAt;
    Instant updatedAt;
    std::int64_t revision = 0;
};

struct ClubCardBaseline {
    std::int64_t revision = 0;
    std::string source;
    std::string status;
    std::optional<std::string> cardIssueId;
    std::optional<std::string> nextIssueKind;
};

struct BlacklistBaseline {
    std::int64_t revision = 0;
    std::string source;
    bool isBlacklisted = false;
    std::optional<std::string> reason;
    std::optional<Instant> expiresAt;
    std::optional<Instant> updatedAt;
};

struct ClientMutationPreconditions {
    std::int64_t schemaVersion = 2;
    std::string organizationId;
    std::string clientId;
    std::int64_t observedHeadCursor = 0;
    std::int64_t clientRevision = 0;
    ClubCardBaseline clubCard;
    BlacklistBaseline blacklist;
    Instant serverTime;
};

// What the pipeline runtime publishes for the client screens: always
// blocked, with the reason, an optional detail and no records.
struct ClientDirectorySnapshot {
    explicit ClientDirectorySnapshot(std::string reasonText, Json detailValue = nullptr)
        : reason(std::move(reasonText)), detail(std::move(detailValue)) {}
    static constexpr const char* kState = "blocked";
    std::string reason;
    Json detail;
    std::vector<ClientDirectoryRecord> records;
};

ClientDirectoryRecord parseClientDirectoryRecord(const Json& value);
Json clientDirectoryRecordToJson(const ClientDirectoryRecord& record);

ClientMutationPreconditions parseClientMutationPreconditions(const Json& value);
Json clientMutationPreconditionsToJson(const ClientMutationPreconditions& preconditions);
Json clubCardBaselineToJson(const ClubCardBaseline& baseline);
Json blacklistBaselineToJson(const BlacklistBaseline& baseline);

void checkBaselineMatchesDirectory(const std::string& clientId, const ClientDirectoryRecord& record,
                                   std::int64_t expectedRevision, const std::string& organizationId,
                                   const ClientMutationPreconditions& preconditions);

void requireSchemaVersion1(std::int64_t version);

// "YYYY-MM-DDTHH:MM:SS[.mmmuuu]+00:00" of a UTC time of years 1 to 9999.
std::string formatDirectoryTimestamp(const Instant& instant);

}  // namespace nurv
