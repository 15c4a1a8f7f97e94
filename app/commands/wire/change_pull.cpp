/*
 * Turns caller arguments into change feed requests and JSON answers into checked structures. Bad
 * arguments raise ArgumentError before a request exists, while a bad answer goes through the
 * contract format checks, so the two kinds of failure stay apart. A pull answer is parsed change
 * by change, then its cursors are checked across the page, then its operation groups, and for
 * schema 2 the size of the whole. The functions share no mutable state, and a decoder hands back a
 * result only once its last check has passed.
 */
#include "commands/wire/change_pull.h"

#include "commands/envelope/authoritative_entity.h"
#include "commands/envelope/command_payload.h"
#include "commands/fields/command_syntax.h"
#include "commands/wire/command_submit.h"
#include "commands/wire/wire_readers.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <limits>

namespace nurv {

namespace {

constexpr std::int64_t kChangePullMaxInt64 = std::numeric_limits<std::int64_t>::max();

// Returns the trimmed text, and that is what goes into the header; an argument of whitespace alone
// counts as empty and is refused.
std::string changePullTrimmedArgument(const std::string& value, const char* name) {
    std::string trimmed = trimText(value);
    if (trimmed.empty()) throw ArgumentError(std::string(name) + " must not be empty");
    return trimmed;
}

std::optional<std::string> changePullOptionalUuid(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    return readLowercaseUuidField(value, field);
}

}  // namespace

ChangeFeedRequest buildChangePullRequest(const std::string& accessToken, const ChangePullModes& modes,
                                         std::int64_t cursor, const std::string& deviceId, const std::string& deviceKey,
                                         int limit) {
    // A close mode needs wire 2: partialPreserve with wire2 false throws, while wire2 with no mode
    // at all is fine.
    if ((modes.partialPreserve || modes.finalPreserveNoDeposit || modes.finalPreserveCashDepositReturn) &&
        !modes.wire2) {
        throw ArgumentError("Rental v3 pull requires wire version 2");
    }
    // The type already caps the cursor at the upper bound in the message, so only the negative
    // side needs a test. Zero is accepted, although a change itself has a cursor of at least 1, so
    // 0 lies before any change.
    if (cursor < 0) throw ArgumentError("cursor must be in 0..9223372036854775807");
    if (limit < 1 || limit > 500) throw ArgumentError("limit must be in 1..500");
    ChangeFeedRequest request;
    request.headers["Authorization"] = "Bearer " + changePullTrimmedArgument(accessToken, "accessToken");
    request.headers["X-Device-Id"] = changePullTrimmedArgument(deviceId, "deviceId");
    request.headers["X-Device-Key"] = changePullTrimmedArgument(deviceKey, "deviceKey");
    for (const auto& [name, value] : buildPilotModeHeaders(modes.partialPreserve, modes.finalPreserveNoDeposit,
                                                           modes.finalPreserveCashDepositReturn)) {
        request.headers[name] = value;
    }
    // The vector keeps this order: cursor and limit come first, and wire_version=2 is appended for
    // wire 2 alone. A wire 1 request names no version.
    request.query = {{"cursor", std::to_string(cursor)}, {"limit", std::to_string(limit)}};
    if (modes.wire2) request.query.emplace_back("wire_version", "2");
    return request;
}

// Puts the cursor in a JSON body as a number, where the pull sends it as query text; the query
// stays empty. The schema_version written here is 1 whatever wire version the pull used.
ChangeFeedRequest buildChangeAckRequest(const std::string& accessToken, std::int64_t cursor,
                                        const std::string& deviceId, const std::string& deviceKey) {
    if (cursor < 0) throw ArgumentError("cursor must be in 0..9223372036854775807");
    ChangeFeedRequest request;
    request.headers["Authorization"] = "Bearer " + changePullTrimmedArgument(accessToken, "accessToken");
    request.headers["X-Device-Id"] = changePullTrimmedArgument(deviceId, "deviceId");
    request.headers["X-Device-Key"] = changePullTrimmedArgument(deviceKey, "deviceKey");
    request.body = Json::object({{"schema_version", 1}, {"cursor", cursor}});
    return request;
}

// Works in two passes: the fields are read by type first, then ranges and the rules between fields
// are checked. A change with both a mistyped field and a number out of range is thus reported for
// the type. schema2Allowed affects nothing but the group limit.
PulledChange parsePulledChange(const Json& value, bool schema2Allowed) {
    requireJsonObjectValue(value, "change");
    requireExactObjectKeys(
        value, {"cursor", "organization_id", "point_id", "operation_id", "source_kind", "source_command_id",
                "change_index", "change_count", "entity_type", "entity_id", "operation", "revision", "payload",
                "tombstone", "occurred_at", "changed_at", "source_device_id"});
    PulledChange change;
    change.cursor = readIntegerField(value.at("cursor"), "cursor");
    change.organizationId = readLowercaseUuidField(value.at("organization_id"), "organization_id");
    change.pointId = changePullOptionalUuid(value.at("point_id"), "point_id");
    change.operationId = readLowercaseUuidField(value.at("operation_id"), "operation_id");
    change.sourceKind = readStringField(value.at("source_kind"), "source_kind");
    change.sourceCommandId = changePullOptionalUuid(value.at("source_command_id"), "source_command_id");
    change.changeIndex = readIntegerField(value.at("change_index"), "change_index");
    change.changeCount = readIntegerField(value.at("change_count"), "change_count");
    change.entityType = readStringField(value.at("entity_type"), "entity_type");
    change.entityId = readLowercaseUuidField(value.at("entity_id"), "entity_id");
    change.operation = readStringField(value.at("operation"), "operation");
    change.revision = readIntegerField(value.at("revision"), "revision");
    const Json& payload = value.at("payload");
    // Null passes here because a delete has no payload; whether it fits the operation is decided
    // further down.
    if (!payload.is_null() && !payload.is_object()) throwContractFormatError("payload must be an object");
    change.tombstone = readBoolField(value.at("tombstone"), "tombstone");
    change.occurredAt = readIsoUtcTimestampField(value.at("occurred_at"), "occurred_at");
    change.changedAt = readIsoUtcTimestampField(value.at("changed_at"), "changed_at");
    change.sourceDeviceId = changePullOptionalUuid(value.at("source_device_id"), "source_device_id");

    if (!payload.is_null()) change.payload = normalizeCommandPayload(payload);
    requireIntegerInRange(change.cursor, 1, kChangePullMaxInt64, "cursor");
    if (change.sourceKind != "command" && change.sourceKind != "legacy_correction")
        throwContractFormatError("source_kind is invalid");
    // The schema of the whole answer sets this limit, so the same change can pass or fail: a
    // change_count of 65 is accepted under schema 2 and refused under schema 1.
    const std::int64_t groupLimit = schema2Allowed ? 1024 : 64;
    requireIntegerInRange(change.changeIndex, 1, groupLimit, "change_index");
    requireIntegerInRange(change.changeCount, 1, groupLimit, "change_count");
    if (change.changeIndex > change.changeCount) throwContractFormatError("change_index must be <= change_count");
    requireEntityTypeSyntax(change.entityType);
    if (change.operation != "upsert" && change.operation != "delete") throwContractFormatError("operation is invalid");
    requireIntegerInRange(change.revision, 0, 2147483647, "revision");
    requireUtcTimestamp(change.occurredAt, "occurred_at");
    requireUtcTimestamp(change.changedAt, "changed_at");
    const bool fromCommand = change.sourceKind == "command";
    // An empty optional never equals a string, so the comparison also demands that
    // source_command_id is present. A command change therefore names its command, point and
    // device, and a legacy correction names none of the three.
    if (fromCommand && !(change.sourceCommandId == change.operationId && change.pointId && change.sourceDeviceId))
        throwContractFormatError("command change provenance is invalid");
    if (!fromCommand && (change.sourceCommandId || change.pointId || change.sourceDeviceId))
        throwContractFormatError("legacy correction provenance is invalid");
    // This rule and the next tie operation, tombstone and payload together, so later code may rely
    // on any one of them: a tombstone implies a delete with a null payload, and an upsert has a
    // payload.
    if (change.operation == "delete" && !(change.tombstone && change.payload.is_null()))
        throwContractFormatError("delete change requires tombstone=true and payload=null");
    if (change.operation == "upsert" && (change.tombstone || change.payload.is_null()))
        throwContractFormatError("upsert change requires tombstone=false and payload");
    // By this point a command change is known to have a point_id, which the call below
    // dereferences through the optional it passes on. The parsed reference is discarded; the call
    // serves to test the payload against the identity of the change around it.
    if (change.entityType == kCashPayoutAdjudicationRefsEntityType) {
        if (!fromCommand || change.tombstone) throwContractFormatError("invalid adjudication reference provenance");
        static_cast<void>(readCashPayoutAdjudicationRef(change.payload, change.entityId, change.revision,
                                                        change.operationId, change.organizationId, change.pointId));
    }
    return change;
}

// Writes the same keys that parsePulledChange demands, with null for an absent optional, since the
// parser refuses an object whose keys differ. decodeChangePullResponse measures a page in this
// form, so a field dropped here would make the page look smaller than it is.
Json pulledChangeToJson(const PulledChange& change) {
    const auto optionalText = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(); };
    Json object = Json::object();
    object["cursor"] = change.cursor;
    object["organization_id"] = change.organizationId;
    object["point_id"] = optionalText(change.pointId);
    object["operation_id"] = change.operationId;
    object["source_kind"] = change.sourceKind;
    object["source_command_id"] = optionalText(change.sourceCommandId);
    object["change_index"] = change.changeIndex;
    object["change_count"] = change.changeCount;
    object["entity_type"] = change.entityType;
    object["entity_id"] = change.entityId;
    object["operation"] = change.operation;
    object["revision"] = change.revision;
    object["payload"] = change.payload;
    object["tombstone"] = change.tombstone;
    object["occurred_at"] = formatServerUtcTimestamp(change.occurredAt);
    object["changed_at"] = formatServerUtcTimestamp(change.changedAt);
    object["source_device_id"] = optionalText(change.sourceDeviceId);
    return object;
}

// Walks the page group by group, taking each length from the change_count of the group's first
// change. Counts of 2, 2, 1 give one group from positions 0 and 1 and another from position 2. A
// page that ends inside a group is refused, so a caller never gets part of one.
std::vector<PulledChangeGroup> splitPulledChangeGroups(const std::vector<PulledChange>& changes) {
    std::vector<PulledChangeGroup> groups;
    std::size_t position = 0;
    while (position < changes.size()) {
        const PulledChange& first = changes[position];
        // A count of -1 would become the largest size_t and fail the next test as incomplete.
        const std::size_t count = static_cast<std::size_t>(first.changeCount);
        if (changes.size() - position < count) throwContractFormatError("change group is incomplete");
        PulledChangeGroup group(changes.begin() + static_cast<std::ptrdiff_t>(position),
                                changes.begin() + static_cast<std::ptrdiff_t>(position + count));
        for (const PulledChange& change : group) {
            if (change.operationId != first.operationId) throwContractFormatError("change groups must be contiguous");
        }
        // A count of 0 ends up here. Without this throw, position would not advance and the loop
        // would never end.
        if (group.empty()) throwContractFormatError("change group cannot be empty");
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (group[i].changeCount != first.changeCount)
                throwContractFormatError("change group has inconsistent operation or count");
            // Indices start at 1 while i starts at 0: a group of three must hold 1, 2, 3 in that
            // order, which also rules out repeats and gaps.
            if (group[i].changeIndex != static_cast<std::int64_t>(i + 1))
                throwContractFormatError("change group indices must be exactly 1..change_count");
        }
        groups.push_back(std::move(group));
        position += count;
    }
    return groups;
}

V3ChangePullResponse decodeChangePullResponse(const Json& answer, bool wire2) {
    requireJsonObjectValue(answer, "change pull");
    requireExactObjectKeys(
        answer, {"schema_version", "cursor", "head_cursor", "min_cursor", "has_more", "changes", "server_time"});
    V3ChangePullResponse response;
    response.schemaVersion = readIntegerField(answer.at("schema_version"), "schema_version");
    response.cursor = readIntegerField(answer.at("cursor"), "cursor");
    response.headCursor = readIntegerField(answer.at("head_cursor"), "head_cursor");
    response.minCursor = readIntegerField(answer.at("min_cursor"), "min_cursor");
    response.hasMore = readBoolField(answer.at("has_more"), "has_more");
    const Json changes = readJsonArrayField(answer.at("changes"), "changes");
    response.serverTime = readIsoUtcTimestampField(answer.at("server_time"), "server_time");
    // Request and answer must agree on schema 2. A wire 2 request may still be answered with
    // schema 1 and then gets the limit of 64; a schema 2 answer to a wire 1 request is refused
    // below.
    const bool schema2 = wire2 && response.schemaVersion == 2;
    for (const Json& change : changes) response.changes.push_back(parsePulledChange(change, schema2));
    if (response.schemaVersion != 1 && !schema2) throwContractFormatError("schema_version must be 1");
    requireIntegerInRange(response.cursor, 0, kChangePullMaxInt64, "cursor");
    requireIntegerInRange(response.headCursor, 0, kChangePullMaxInt64, "head_cursor");
    requireIntegerInRange(response.minCursor, 0, kChangePullMaxInt64, "min_cursor");
    if (response.minCursor > response.cursor || response.cursor > response.headCursor)
        throwContractFormatError("pull cursor bounds are invalid");
    // With has_more false the page claims to reach the end of the feed, so cursor 9 with head 12
    // passes only when has_more is true.
    if (!response.hasMore && response.cursor != response.headCursor)
        throwContractFormatError("terminal pull cursor must equal head_cursor");
    requireUtcTimestamp(response.serverTime, "server_time");
    // Starting at 0 works because parsePulledChange has already required cursors of at least 1.
    // Gaps are fine, repeats are not: 5, 6, 9 passes and 5, 5 fails.
    std::int64_t previous = 0;
    for (const PulledChange& change : response.changes) {
        if (change.changeCount > (schema2 ? 1024 : 64))
            throwContractFormatError("change count exceeds negotiated wire limit");
        if (change.cursor <= previous) throwContractFormatError("changes must have increasing cursors");
        previous = change.cursor;
    }
    // A page cursor beyond its last change would let a caller that resumes from it skip changes.
    // After 5, 6, 9 it must be 9; an empty page is bound by the range rules above alone.
    if (!response.changes.empty() && response.cursor != response.changes.back().cursor)
        throwContractFormatError("pull cursor must equal last change cursor");
    // Called for its throws; the groups are discarded, and a caller that wants them splits
    // response.changes again.
    static_cast<void>(splitPulledChangeGroups(response.changes));
    if (schema2) {
        if (response.changes.size() > 1024) throwContractFormatError("large pull exceeds 1024 changes");
        Json forms = Json::array();
        for (const PulledChange& change : response.changes) forms.push_back(pulledChangeToJson(change));
        // The page is rebuilt from the parsed fields, so the limit applies to the canonical form
        // of the data and not to the bytes received. A new top-level key has to be added here too,
        // or it would not be counted.
        requireCanonicalJsonWithin4MiB(Json::object({{"schema_version", response.schemaVersion},
                                                     {"cursor", response.cursor},
                                                     {"head_cursor", response.headCursor},
                                                     {"min_cursor", response.minCursor},
                                                     {"has_more", response.hasMore},
                                                     {"changes", forms},
                                                     {"server_time", formatServerUtcTimestamp(response.serverTime)}}));
    }
    return response;
}

// Tests schema_version without keeping it in the receipt. The request is not a parameter, so
// matching the organization, device and cursor against it is left to the caller.
ChangeAckReceipt decodeChangeAckReceipt(const Json& answer) {
    requireJsonObjectValue(answer, "change ack");
    requireExactObjectKeys(answer, {"schema_version", "organization_id", "device_id", "cursor", "head_cursor",
                                    "acknowledged_at", "server_time"});
    const std::int64_t schemaVersion = readIntegerField(answer.at("schema_version"), "schema_version");
    ChangeAckReceipt receipt;
    receipt.organizationId = readLowercaseUuidField(answer.at("organization_id"), "organization_id");
    receipt.deviceId = readLowercaseUuidField(answer.at("device_id"), "device_id");
    receipt.cursor = readIntegerField(answer.at("cursor"), "cursor");
    receipt.headCursor = readIntegerField(answer.at("head_cursor"), "head_cursor");
    receipt.acknowledgedAt = readIsoUtcTimestampField(answer.at("acknowledged_at"), "acknowledged_at");
    receipt.serverTime = readIsoUtcTimestampField(answer.at("server_time"), "server_time");
    if (schemaVersion != 1) throwContractFormatError("schema_version must be 1");
    requireIntegerInRange(receipt.cursor, 0, kChangePullMaxInt64, "cursor");
    requireIntegerInRange(receipt.headCursor, 0, kChangePullMaxInt64, "head_cursor");
    // Equality is allowed: with the head at 12, an acknowledged cursor of 12 passes and 13 does
    // not.
    if (receipt.headCursor < receipt.cursor) throwContractFormatError("ack cursor cannot exceed head_cursor");
    requireUtcTimestamp(receipt.acknowledgedAt, "acknowledged_at");
    requireUtcTimestamp(receipt.serverTime, "server_time");
    return receipt;
}

}  // namespace nurv
