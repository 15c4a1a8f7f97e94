#pragma once
// The organization's server answers in the shapes the application reads
// them: written once here for the tests' fake server and the stand-in server,
// so that a shape fixed for one is fixed for both.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv::serving {

// GET /health: {"status": "ok", "version"} and, on a demo server, the
// "demo_epoch" whose change tells the application to start its data over.
Json healthAnswer(const std::string& version, const std::optional<std::string>& demoEpoch = std::nullopt);

// POST /api/auth/login and /api/auth/refresh.
Json tokenAnswer(const std::string& accessToken, const std::string& refreshToken);

// One account as GET /api/auth/me gives it.
struct ServerUser {
    std::string id;
    std::string login;
    std::string role;
    std::string fullName;
    std::optional<std::string> employeeId;
    bool active = true;
    std::string permissions;
    std::optional<std::string> partnerId;
};
Json currentUserAnswer(const ServerUser& user);
// One item of GET /api/users: the account under "user" with its point list.
Json userListItem(const ServerUser& user, const std::vector<std::string>& accessiblePointIds);
// GET /api/users: {"items": [...]}.
Json userListAnswer(Json items);

// POST /api/sync/register-device.
Json deviceRegistrationAnswer(const std::string& deviceId, const std::string& deviceKey, const std::string& pointId,
                              bool scopeAll);

// One entry of the change feed.
struct FeedChange {
    std::string entityType;
    std::string entityId;
    std::int64_t revision = 1;
    Json payload = Json::object();
    std::string operation = "upsert";      // or "delete"
    std::optional<std::string> changedAt;  // ISO-8601 UTC
};
Json feedChangeJson(const FeedChange& change);
// GET /api/sync/pull: one page of changes after the device's cursor, with
// the cursor to ask from next.
Json feedPageAnswer(std::int64_t cursor, const std::vector<FeedChange>& changes);
// GET /api/sync/pull when the device must take a snapshot first.
Json snapshotRequiredAnswer();
// GET /api/sync/snapshot: every live row by table, with the feed cursor the
// snapshot stands at. `tables` maps entity types to row lists.
Json snapshotAnswer(std::int64_t cursor, Json tables);
// POST /api/sync/ack.
Json acknowledgementAnswer();

// GET /api/reference/bootstrap: the reference tables by entity type.
Json bootstrapAnswer(Json tables);

// POST /api/sync/push: the event ids taken, those seen before, the
// conflicts and the errors (objects with "event_id").
struct PushOutcome {
    std::vector<std::string> applied;
    std::vector<std::string> duplicates;
    std::vector<Json> conflicts;
    std::vector<Json> errors;
};
Json pushAnswer(const PushOutcome& outcome);
// One entry of "errors" or "conflict_details".
Json pushProblem(const std::string& eventId, const std::string& reason, const std::string& message, bool retryable);

// One result of POST /api/operations/v1/commands/submit, naming the command
// it answers.
struct CommandIdentity {
    std::string eventId;
    std::string operationId;
    std::string kind;
    std::string payloadHash;
    std::string operation;  // left out when empty
    std::optional<std::int64_t> revision;
};
// "applied" (or "duplicate_applied") with its committed result object.
Json appliedCommandResult(const CommandIdentity& command, Json result, bool duplicate = false);
// "rejected" or "conflict": terminal, with the error's code and message.
Json refusedCommandResult(const CommandIdentity& command, const std::string& outcome, const std::string& code,
                          const std::string& message);
// "retryable_error": the command may be sent again.
Json retryableCommandResult(const CommandIdentity& command, const std::string& code, const std::string& message);
// The whole answer: the results in the order of the commands.
Json commandBatchAnswer(Json results);

// POST /api/operations/v1/receipts/probe and /api/sync/receipt-probe: the
// event's terminal receipt with its result when the server applied it,
// else verified absent (the exact event may be sent again).
Json receiptProbeAnswer(const std::string& eventId, const std::optional<Json>& appliedResult);

// GET /api/sync/business-features and GET /api/partner-rentals/capabilities.
Json businessFeaturesAnswer(int odometerVersion = 1);
// GET /api/operations/v1/capabilities: "operations_v1" or "legacy_sync".
Json capabilitiesAnswer(const std::string& preferredTransport, int version = 1);

// GET /api/cash/expense-categories and GET /api/catalog-categories/<kind>.
Json categoryNamesAnswer(const std::vector<std::string>& names);

// POST /api/catalog-search-learning/sync: the associations learned so far.
Json searchLearningAnswer(Json associations = Json::array());

// The JSON problem body of a refused request (status, title and detail).
Json problemAnswer(int status, const std::string& title, const std::string& detail);

// The v3 command pipeline's answers; times are fixed UTC texts.
// A refused v3 request: {"detail": {"code", "message_key"}}.
Json v3ProblemAnswer(const std::string& code, const std::string& messageKey);
// POST /api/v3/commands/submit: the receipts in the given order.
Json v3SubmitAnswer(Json receipts, int schemaVersion = 1);
// POST /api/v3/receipts/probe; schema 1 answers carry no schema_version.
Json v3ProbeAnswer(bool found, Json identityMatch, bool retryAllowed, Json receipt, int schemaVersion = 1);
// GET /api/v3/changes/pull: more to come while cursor is below headCursor.
Json v3ChangePullAnswer(std::int64_t cursor, std::int64_t headCursor, Json changes, int schemaVersion = 1);
// POST /api/v3/changes/ack.
Json v3ChangeAckAnswer(const std::string& organizationId, const std::string& deviceId, std::int64_t cursor,
                       std::int64_t headCursor);

}  // namespace nurv::serving
