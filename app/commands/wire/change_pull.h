#pragma once
// The change feed wire: the pull and acknowledgement requests, built and
// checked before anything is sent, and the strict decoding of the pull
// answer, its changes and their operation groups, and of the
// acknowledgement.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr const char* kChangePullPath = "api/v3/changes/pull";
inline constexpr const char* kChangeAckPath = "api/v3/changes/ack";

struct PulledChange {
    std::int64_t cursor = 0;
    std::string organizationId;
    std::optional<std::string> pointId;
    std::string operationId;
    std::string sourceKind;  // command or legacy_correction
    std::optional<std::string> sourceCommandId;
    std::int64_t changeIndex = 0;
    std::int64_t changeCount = 0;
    std::string entityType;
    std::string entityId;
    std::string operation;  // upsert or delete
    std::int64_t revision = 0;
    Json payload;  // normalised object, or null
    bool tombstone = false;
    Instant occurredAt;
    Instant changedAt;
    std::optional<std::string> sourceDeviceId;
};

struct V3ChangePullResponse {
    std::int64_t schemaVersion = 1;
    std::int64_t cursor = 0;
    std::int64_t headCursor = 0;
    std::int64_t minCursor = 0;
    bool hasMore = false;
    std::vector<PulledChange> changes;
    Instant serverTime;
};

// The changes of one operation, in answer order.
using PulledChangeGroup = std::vector<PulledChange>;

struct ChangeAckReceipt {
    std::string organizationId;
    std::string deviceId;
    std::int64_t cursor = 0;
    std::int64_t headCursor = 0;
    Instant acknowledgedAt;
    Instant serverTime;
};

struct ChangeFeedRequest {
    // In the order sent.
    std::vector<std::pair<std::string, std::string>> query;
    std::map<std::string, std::string> headers;
    Json body;  // null for the pull
};

struct ChangePullModes {
    bool wire2 = false;
    bool partialPreserve = false;
    bool finalPreserveNoDeposit = false;
    bool finalPreserveCashDepositReturn = false;
};

inline constexpr int kChangePullLimit = 100;

ChangeFeedRequest buildChangePullRequest(const std::string& accessToken, const ChangePullModes& modes,
                                         std::int64_t cursor, const std::string& deviceId, const std::string& deviceKey,
                                         int limit = kChangePullLimit);
ChangeFeedRequest buildChangeAckRequest(const std::string& accessToken, std::int64_t cursor,
                                        const std::string& deviceId, const std::string& deviceKey);

PulledChange parsePulledChange(const Json& value, bool schema2Allowed);
Json pulledChangeToJson(const PulledChange& change);
std::vector<PulledChangeGroup> splitPulledChangeGroups(const std::vector<PulledChange>& changes);
V3ChangePullResponse decodeChangePullResponse(const Json& answer, bool wire2);
ChangeAckReceipt decodeChangeAckReceipt(const Json& answer);

}  // namespace nurv
