/*
 * Builds JSON bodies from the arguments alone, with no state, no input or output and no choice of
 * what happened: the caller decides the outcome and picks the builder that fits it. Small builders
 * feed larger ones: an account goes into a user list item, a feed change into a page, and the
 * command results share one head before the caller gathers them into a batch. Lists handed over as
 * Json are placed in the answer as they come, so the caller has to pass arrays where the reader
 * expects them.
 */
#include "server_answers/server_answers.h"

namespace nurv::serving {

namespace {

// Keeps the key in the answer with a null value, unlike the optional members elsewhere that are
// left out altogether.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The part shared by applied, refused and retryable results, so that a result can be matched to
// its command by the same members whatever the outcome. The callers add "terminal" and the result
// or error.
Json commandHead(const CommandIdentity& command, const std::string& outcome) {
    Json entry{{"event_id", command.eventId},
               {"operation_id", command.operationId},
               {"kind", command.kind},
               {"payload_hash", command.payloadHash},
               {"outcome", outcome}};
    if (!command.operation.empty()) entry["operation"] = command.operation;
    if (command.revision) entry["revision"] = *command.revision;
    return entry;
}

}  // namespace

Json healthAnswer(const std::string& version, const std::optional<std::string>& demoEpoch) {
    Json answer{{"status", "ok"}, {"version", version}};
    if (demoEpoch) answer["demo_epoch"] = *demoEpoch;
    return answer;
}

Json tokenAnswer(const std::string& accessToken, const std::string& refreshToken) {
    return Json{{"access_token", accessToken}, {"refresh_token", refreshToken}, {"token_type", "bearer"}};
}

Json currentUserAnswer(const ServerUser& user) {
    return Json{{"id", user.id},
                {"login", user.login},
                {"role", user.role},
                {"full_name", user.fullName},
                {"employee_id", optionalText(user.employeeId)},
                {"is_active", user.active},
                {"permissions", user.permissions},
                {"partner_id", optionalText(user.partnerId)}};
}

// The account's own permissions text stays inside "user"; the list beside it is empty for each
// account. A point entry's id is built from both ids, user u1 and point p2 giving uap-u1-p2, so it
// stays the same between calls and differs between users of one point.
Json userListItem(const ServerUser& user, const std::vector<std::string>& accessiblePointIds) {
    Json points = Json::array();
    for (const std::string& pointId : accessiblePointIds) {
        points.push_back({{"id", "uap-" + user.id + "-" + pointId}, {"user_id", user.id}, {"point_id", pointId}});
    }
    return Json{{"user", currentUserAnswer(user)}, {"permissions", Json::array()}, {"user_accessible_points", points}};
}

Json userListAnswer(Json items) { return Json{{"items", std::move(items)}}; }

Json deviceRegistrationAnswer(const std::string& deviceId, const std::string& deviceKey, const std::string& pointId,
                              bool scopeAll) {
    return Json{{"device_id", deviceId}, {"api_key", deviceKey}, {"point_id", pointId}, {"scope_all", scopeAll}};
}

Json feedChangeJson(const FeedChange& change) {
    Json entry{{"entity_type", change.entityType},
               {"entity_id", change.entityId},
               {"revision", change.revision},
               {"operation", change.operation},
               {"payload", change.payload}};
    // Without a time the key is absent, not null.
    if (change.changedAt) entry["changed_at"] = *change.changedAt;
    return entry;
}

// The changes keep the caller's order, and the cursor is not derived from them: the caller must
// give one that covers the page.
Json feedPageAnswer(std::int64_t cursor, const std::vector<FeedChange>& changes) {
    Json list = Json::array();
    for (const FeedChange& change : changes) list.push_back(feedChangeJson(change));
    return Json{{"cursor", cursor}, {"changes", std::move(list)}};
}

Json snapshotRequiredAnswer() { return Json{{"snapshot_required", true}}; }

Json snapshotAnswer(std::int64_t cursor, Json tables) {
    return Json{{"cursor", cursor}, {"tables", std::move(tables)}};
}

Json acknowledgementAnswer() { return Json{{"ok", true}}; }

// Anything but an object, null included, becomes an empty object, so the reader can look up tables
// in it.
Json bootstrapAnswer(Json tables) { return tables.is_object() ? tables : Json::object(); }

// The conflicts go out under "conflict_details", with no count or check that an event id stands in
// just one list.
Json pushAnswer(const PushOutcome& outcome) {
    return Json{{"applied", outcome.applied},
                {"duplicates", outcome.duplicates},
                {"conflict_details", outcome.conflicts},
                {"errors", outcome.errors}};
}

Json pushProblem(const std::string& eventId, const std::string& reason, const std::string& message, bool retryable) {
    return Json{{"event_id", eventId}, {"reason", reason}, {"error", message}, {"retryable", retryable}};
}

// A duplicate differs from the first answer only in its outcome: it is just as terminal and
// committed and carries the result the caller passes. A result that is not an object is replaced
// by {}.
Json appliedCommandResult(const CommandIdentity& command, Json result, bool duplicate) {
    Json entry = commandHead(command, duplicate ? "duplicate_applied" : "applied");
    entry["terminal"] = true;
    entry["commit_state"] = "committed";
    entry["result"] = result.is_object() ? std::move(result) : Json::object();
    return entry;
}

// The outcome text is written as given, so the caller must pass one that means a final refusal. No
// "commit_state" or "result" is added.
Json refusedCommandResult(const CommandIdentity& command, const std::string& outcome, const std::string& code,
                          const std::string& message) {
    Json entry = commandHead(command, outcome);
    entry["terminal"] = true;
    entry["error"] = {{"code", code}, {"message", message}};
    return entry;
}

Json retryableCommandResult(const CommandIdentity& command, const std::string& code, const std::string& message) {
    Json entry = commandHead(command, "retryable_error");
    // This flag separates the answer from a refusal, which has the same error shape but is final.
    entry["terminal"] = false;
    entry["error"] = {{"code", code}, {"message", message}};
    return entry;
}

Json commandBatchAnswer(Json results) { return Json{{"results", std::move(results)}}; }

// The presence of a result decides the whole answer, keeping "found" and "retry_allowed" opposite:
// absent gives false and true, applied gives true and false. Allowing a retry of an applied event
// would invite carrying it out twice.
Json receiptProbeAnswer(const std::string& eventId, const std::optional<Json>& appliedResult) {
    if (!appliedResult) {
        return Json{
            {"event_id", eventId}, {"probe_status", "verified_absent"}, {"found", false}, {"retry_allowed", true}};
    }
    return Json{{"event_id", eventId},
                {"probe_status", "terminal_receipt"},
                {"found", true},
                {"identity_match", true},
                {"retry_allowed", false},
                {"result_status", "applied"},
                {"result_json", appliedResult->is_object() ? *appliedResult : Json::object()}};
}

Json businessFeaturesAnswer(int odometerVersion) { return Json{{"odometer_version", odometerVersion}}; }

Json capabilitiesAnswer(const std::string& preferredTransport, int version) {
    return Json{{"operation_api", {{"preferred_transport", preferredTransport}, {"version", version}}}};
}

Json categoryNamesAnswer(const std::vector<std::string>& names) { return Json{{"categories", names}}; }

Json searchLearningAnswer(Json associations) { return Json{{"associations", std::move(associations)}}; }

// The problem details shape, where "about:blank" says that the type adds nothing to the status.
// The status is only written into the body, so the caller has to send the response with the same
// one.
Json problemAnswer(int status, const std::string& title, const std::string& detail) {
    return Json{{"type", "about:blank"}, {"title", title}, {"status", status}, {"detail", detail}};
}

Json v3ProblemAnswer(const std::string& code, const std::string& messageKey) {
    return Json{{"detail", {{"code", code}, {"message_key", messageKey}}}};
}

Json v3SubmitAnswer(Json receipts, int schemaVersion) {
    return Json{
        {"schema_version", schemaVersion}, {"receipts", std::move(receipts)}, {"server_time", "2025-03-01T10:00:02Z"}};
}

// The identity match is Json rather than bool, so the caller can also answer null, and the receipt
// likewise.
Json v3ProbeAnswer(bool found, Json identityMatch, bool retryAllowed, Json receipt, int schemaVersion) {
    Json answer{{"found", found},
                {"identity_match", std::move(identityMatch)},
                {"retry_allowed", retryAllowed},
                {"receipt", std::move(receipt)}};
    if (schemaVersion != 1) answer["schema_version"] = schemaVersion;
    return answer;
}

// With cursor 40 and head 42 "has_more" is true; at 42 of 42 it is false, which ends a reader's
// paging. A page that leaves the cursor below the head must therefore move it forward, or the
// reader would ask for the same page again.
Json v3ChangePullAnswer(std::int64_t cursor, std::int64_t headCursor, Json changes, int schemaVersion) {
    return Json{{"schema_version", schemaVersion},
                {"cursor", cursor},
                {"head_cursor", headCursor},
                {"min_cursor", 0},
                {"has_more", cursor < headCursor},
                {"changes", std::move(changes)},
                {"server_time", "2025-03-01T10:00:02Z"}};
}

// Both cursors are echoed as given, without a check that the acknowledged one is within the head.
Json v3ChangeAckAnswer(const std::string& organizationId, const std::string& deviceId, std::int64_t cursor,
                       std::int64_t headCursor) {
    return Json{{"schema_version", 1},
                {"organization_id", organizationId},
                {"device_id", deviceId},
                {"cursor", cursor},
                {"head_cursor", headCursor},
                {"acknowledged_at", "2025-03-01T10:00:02Z"},
                {"server_time", "2025-03-01T10:00:02Z"}};
}

}  // namespace nurv::serving
