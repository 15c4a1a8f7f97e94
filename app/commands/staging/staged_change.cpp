/*
 * Takes pulled changes from wire JSON to complete operation groups ready to apply.
 * buildStagedChange validates and normalises one change, checkStagedChangeGroups verifies that a
 * whole pull consists of complete groups, and stagedChangeToRow gives the table form.
 * takeCompleteStagedGroups later reads such rows back and picks the leading complete groups. The
 * pull checks raise coded problems, whereas the selection from stored rows simply stops at the
 * first group that does not fit.
 */
#include "commands/staging/staged_change.h"

#include "commands/fields/pilot_canonical_json.h"
#include "commands/fields/pilot_problem.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/contract_timestamps.h"
#include "core/json/value_coercion.h"

#include <set>
#include <string_view>

namespace nurv {

namespace {

const std::vector<std::string_view>& stagedChangeKeys() {
    static const std::vector<std::string_view> keys = {
        "cursor",       "organization_id", "point_id",    "operation_id", "source_kind",     "source_command_id",
        "change_index", "change_count",    "entity_type", "entity_id",    "operation",       "revision",
        "payload",      "tombstone",       "occurred_at", "changed_at",   "source_device_id"};
    return keys;
}

// Other types become their JSON text, so a number 5 reads as "5". Refusing it is left to the later
// checks on the field.
std::string stagedChangeText(const Json& value) {
    if (value.is_null()) return {};
    return trimText(value.is_string() ? value.get_ref<const std::string&>() : value.dump());
}

[[noreturn]] void stagedGroupRefuse(const char* message) { raisePilotProblem("incomplete_change_group", message); }

}  // namespace

// The order of the checks decides which code is reported when several things are wrong. The
// organization is compared early, before the remaining fields are read, and expectedOrganizationId
// must be in lower case because the value from the row is.
StagedChange buildStagedChange(const Json& change, const std::string& expectedOrganizationId, int groupLimit) {
    // Equal size plus the presence of all 17 distinct keys rules out extra fields as well. It also
    // guarantees that the at() lookups below find their members.
    bool shapeMatches = change.is_object() && change.size() == stagedChangeKeys().size();
    for (const std::string_view key : stagedChangeKeys())
        shapeMatches = shapeMatches && findMember(change, key) != nullptr;
    if (!shapeMatches) raisePilotProblem("change_shape_invalid", "Change row fields differ from the v1 wire contract.");
    StagedChange staged;
    staged.cursor = readPilotInteger(change.at("cursor"), "cursor");
    staged.organizationId = requireCanonicalUuid(change.at("organization_id"), "organization_id");
    if (staged.organizationId != expectedOrganizationId)
        raisePilotProblem("change_tenant_mismatch", "Change row belongs to another organization.");
    staged.operationId = requireCanonicalUuid(change.at("operation_id"), "operation_id");
    staged.sourceKind = stagedChangeText(change.at("source_kind"));
    staged.sourceCommandId = readOptionalCanonicalUuid(change.at("source_command_id"), "source_command_id");
    staged.pointId = readOptionalCanonicalUuid(change.at("point_id"), "point_id");
    staged.sourceDeviceId = readOptionalCanonicalUuid(change.at("source_device_id"), "source_device_id");
    staged.changeIndex = readPilotInteger(change.at("change_index"), "change_index");
    staged.changeCount = readPilotInteger(change.at("change_count"), "change_count");
    staged.entityType = stagedChangeText(change.at("entity_type"));
    staged.entityId = requireCanonicalUuid(change.at("entity_id"), "entity_id");
    staged.operation = stagedChangeText(change.at("operation"));
    staged.revision = readPilotInteger(change.at("revision"), "revision");
    const Json& tombstone = change.at("tombstone");
    const Json& payload = change.at("payload");
    staged.occurredAt = readPilotUtcTimestamp(change.at("occurred_at"), "occurred_at");
    staged.changedAt = readPilotUtcTimestamp(change.at("changed_at"), "changed_at");
    requirePilotEntityType(staged.entityType);
    // Index 3 of count 2 is refused, while revision 0 is allowed. The tombstone's type has to be
    // settled here, because reading it as a bool below would throw a different error for another
    // type.
    const bool shapeValid = staged.cursor > 0 && staged.changeIndex > 0 && staged.changeCount > 0 &&
                            staged.changeCount <= groupLimit && staged.changeIndex <= staged.changeCount &&
                            staged.revision >= 0 && tombstone.is_boolean() &&
                            (staged.operation == "upsert" || staged.operation == "delete");
    if (!shapeValid)
        raisePilotProblem("change_shape_invalid", "Change row identity, revision, or group shape is invalid.");
    staged.tombstone = tombstone.get<bool>();
    // Together with the next check this ties three fields to each other: a tombstone means delete
    // with a null payload, anything else means upsert with an object. A delete whose tombstone is
    // false therefore fails with the payload code.
    if (staged.tombstone && (staged.operation != "delete" || !payload.is_null()))
        raisePilotProblem("change_tombstone_invalid", "Delete changes must carry a null tombstone payload.");
    if (!staged.tombstone && (staged.operation != "upsert" || !payload.is_object()))
        raisePilotProblem("change_payload_invalid", "Upsert changes must carry an object payload.");
    if (staged.sourceKind == "command") {
        // A missing sourceCommandId compares unequal to the operation id, so this also requires it
        // to be present.
        if (staged.sourceCommandId != staged.operationId || !staged.pointId || !staged.sourceDeviceId)
            raisePilotProblem("change_provenance_invalid",
                              "Command change provenance does not identify its command/device.");
    } else if (staged.sourceKind == "legacy_correction") {
        if (staged.sourceCommandId || staged.pointId || staged.sourceDeviceId)
            raisePilotProblem("change_provenance_invalid", "Legacy correction provenance must remain unknown.");
    } else {
        raisePilotProblem("change_provenance_invalid", "Unsupported change source kind.");
    }
    // Stays unset for a tombstone, which stagedChangeToRow writes as a null column.
    if (payload.is_object()) staged.payloadJson = encodePilotCanonicalJson(payload);
    // Hashes the change as received, not the trimmed and lower-cased fields, so every wire field
    // takes part in the identity.
    staged.identitySha256 = sha256HexOfText(encodePilotCanonicalJson(change));
    return staged;
}

// Flags are written as 0 or 1. group_terminal marks the last row of a group: index 3 of 3 gives 1,
// index 2 of 3 gives 0.
Json stagedChangeToRow(const StagedChange& change, const std::string& deviceId, const std::string& stagedAt) {
    auto optionalText = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
    return Json::object({{"organization_id", change.organizationId},
                         {"device_id", deviceId},
                         {"cursor", change.cursor},
                         {"operation_id", change.operationId},
                         {"source_kind", change.sourceKind},
                         {"source_command_id", optionalText(change.sourceCommandId)},
                         {"point_id", optionalText(change.pointId)},
                         {"source_device_id", optionalText(change.sourceDeviceId)},
                         {"change_index", change.changeIndex},
                         {"change_count", change.changeCount},
                         {"group_terminal", change.changeIndex == change.changeCount ? 1 : 0},
                         {"entity_type", change.entityType},
                         {"entity_id", change.entityId},
                         {"operation", change.operation},
                         {"revision", change.revision},
                         {"payload_json", optionalText(change.payloadJson)},
                         {"tombstone", change.tombstone ? 1 : 0},
                         {"occurred_at", formatUtcIsoTimestamp(change.occurredAt)},
                         {"changed_at", formatUtcIsoTimestamp(change.changedAt)},
                         {"identity_sha256", change.identitySha256},
                         {"staged_at", stagedAt}});
}

// Expects changes from buildStagedChange: their count of at least 1 is what moves the outer loop
// forward, and their positive cursors make 0 a valid start. Cursors 11, 12 and 15 with indexes 1,
// 2, 1 and counts 2, 2, 1 pass when the answer cursor is 15, since gaps between cursors are
// allowed.
void checkStagedChangeGroups(const std::vector<StagedChange>& changes, std::int64_t answerCursor) {
    if (changes.empty()) return;
    if (changes.back().cursor != answerCursor)
        raisePilotProblem("change_response_cursor_mismatch", "Pull cursor must equal the final staged row.");
    std::int64_t lastCursor = 0;
    std::size_t position = 0;
    while (position < changes.size()) {
        const StagedChange& first = changes[position];
        if (first.cursor <= lastCursor || first.changeIndex != 1)
            stagedGroupRefuse("Pull must start every operation group at index one.");
        // Starts empty for each group, so an identity may return in a later group. Within one
        // group the same entity may appear again with another revision.
        std::set<std::string> identities;
        for (std::int64_t k = 0; k < first.changeCount; ++k) {
            // The first row sets the group's length, so the end of the list is tested before each
            // access.
            if (position + std::size_t(k) >= changes.size())
                stagedGroupRefuse("Pull ended before the operation group was complete.");
            const StagedChange& change = changes[position + std::size_t(k)];
            const std::string identity =
                change.entityType + ":" + change.entityId + ":" + std::to_string(change.revision);
            if (change.operationId != first.operationId || change.changeCount != first.changeCount ||
                change.changeIndex != k + 1 || change.cursor <= lastCursor || !identities.insert(identity).second)
                stagedGroupRefuse("Pull operation group indexes or identities are inconsistent.");
            lastCursor = change.cursor;
        }
        position += std::size_t(first.changeCount);
    }
}

// Rows must be in cursor order. With appliedCursor 10 and rows 11 (1 of 2), 12 (2 of 2) and 13 (1
// of 2), the result is one group holding 11 and 12, and 13 is left for a later call. A maxGroups
// of 0 gives no groups.
std::vector<std::vector<Json>> takeCompleteStagedGroups(const std::vector<Json>& rows, int maxGroups,
                                                        std::int64_t appliedCursor) {
    std::vector<std::vector<Json>> groups;
    std::int64_t lastCursor = appliedCursor;
    std::size_t position = 0;
    auto column = [](const Json& row, const char* name) { return readRowInteger(row, name); };
    auto operationOf = [](const Json& row) {
        const Json* id = findMember(row, "operation_id");
        return !id || id->is_null() ? std::string() : id->is_string() ? id->get<std::string>() : id->dump();
    };
    while (position < rows.size() && int(groups.size()) < maxGroups) {
        const Json& first = rows[position];
        const std::int64_t count = column(first, "change_count");
        // The count is bounded before it is used as a size; a count of 0 would otherwise pass the
        // length test below and add empty groups without moving on.
        if (column(first, "change_index") != 1 || count < 1 || count > kStagedGroupLimitSchema2) break;
        if (rows.size() - position < std::size_t(count)) break;
        std::vector<Json> group;
        bool complete = true;
        for (std::int64_t k = 0; k < count && complete; ++k) {
            const Json& row = rows[position + std::size_t(k)];
            const std::int64_t cursor = column(row, "cursor");
            // lastCursor begins at the applied cursor, so a row at or below it ends the selection.
            // group_terminal must agree with the position: 1 on the last row, 0 before it.
            complete = operationOf(row) == operationOf(first) && column(row, "change_count") == count &&
                       column(row, "change_index") == k + 1 && cursor > lastCursor &&
                       column(row, "group_terminal") == (k + 1 == count ? 1 : 0);
            lastCursor = cursor;
            group.push_back(row);
        }
        // The partly filled group is dropped and nothing after it is tried, so no later group is
        // applied ahead of a broken one.
        if (!complete) break;
        groups.push_back(std::move(group));
        position += std::size_t(count);
    }
    return groups;
}

}  // namespace nurv
