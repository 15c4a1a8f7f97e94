/*
 * Reads a command receipt from JSON, holds it to the rules of its status, and writes it back to
 * JSON. parseCommandReceipt reads the fields by type first and checks values afterwards, leaving
 * the rules that span several fields to two helpers. For schema 2 it also runs its result through
 * commandReceiptToJson to measure the size, so a change to the writer affects what the reader
 * accepts.
 */
#include "commands/wire/command_receipt.h"

#include "commands/fields/command_syntax.h"
#include "commands/wire/wire_readers.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <limits>
#include <set>

namespace nurv {

namespace {

constexpr std::int64_t kCommandReceiptMaxInt64 = std::numeric_limits<std::int64_t>::max();

// A duplicate is held to the same rules as an applied receipt, so it too must carry its sequence,
// revision, cursor and entities.
bool commandReceiptIsApplied(const std::string& status) { return status == "applied" || status == "duplicate"; }

// A receipt may carry one adjudication reference at most, and that one must name the receipt's own
// operation_id and request_hash. The counter goes up before the test, so a second reference fails
// even if its id and hash match. A receipt without references passes.
void commandReceiptCheckAdjudicationRefs(const CommandReceipt& receipt) {
    int refs = 0;
    for (const AuthoritativeEntity& entity : receipt.authoritativeEntities) {
        if (entity.entityType != kCashPayoutAdjudicationRefsEntityType) continue;
        ++refs;
        const Json* hash = findMember(entity.payload, "request_hash");
        const bool matches =
            refs == 1 && entity.entityId == receipt.operationId && hash && *hash == receipt.requestHash;
        if (!matches) throwContractFormatError("adjudication reference does not match receipt identity");
    }
}

// Expects a status from the known set, because any text other than applied or duplicate is handled
// as not applied. parseCommandReceipt therefore checks the set before it calls this.
void commandReceiptCheckStatus(const CommandReceipt& receipt) {
    const std::string& status = receipt.status;
    if (commandReceiptIsApplied(status)) {
        const bool valid = receipt.receiptSequence >= 1 && receipt.appliedAt && receipt.serverRevision &&
                           receipt.changeCursor && !receipt.authoritativeEntities.empty() && !receipt.reasonCode &&
                           !receipt.messageKey && !receipt.retryable;
        if (!valid) throwContractFormatError(status + " receipt violates applied receipt invariants");
        return;
    }
    // From here on the status is conflict, rejected or pending_external. Each needs a reason and a
    // message and must leave out the fields that only an applied command has. pending_external
    // must be retryable and rejected must not be, while conflict may be either.
    if (!receipt.reasonCode || !receipt.messageKey)
        throwContractFormatError(status + " receipt requires reason_code and message_key");
    if (receipt.serverRevision || receipt.appliedAt || receipt.changeCursor)
        throwContractFormatError(status + " receipt carries applied-only fields");
    if (status == "pending_external" && !receipt.retryable)
        throwContractFormatError("pending_external receipt must be retryable");
    if (status == "rejected" && receipt.retryable) throwContractFormatError("rejected receipt is not retryable");
}

}  // namespace

// Reads all fields before judging any value, so a mistyped field is reported ahead of a wrong
// version or status. schema2Allowed permits schema 2 but does not demand it.
CommandReceipt parseCommandReceipt(const Json& value, bool schema2Allowed) {
    requireJsonObjectValue(value, "receipt");
    requireExactObjectKeys(
        value, {"operation_id", "request_hash", "receipt_sequence", "status", "reason_code", "message_key", "retryable",
                "server_revision", "received_at", "applied_at", "change_cursor", "authoritative_entities",
                "resolution_actions", "correlation_id", "schema_version"});
    CommandReceipt receipt;
    receipt.schemaVersion = readIntegerField(value.at("schema_version"), "schema_version");
    receipt.operationId = readLowercaseUuidField(value.at("operation_id"), "operation_id");
    receipt.requestHash = readSha256HexField(value.at("request_hash"), "request_hash");
    receipt.receiptSequence = readIntegerField(value.at("receipt_sequence"), "receipt_sequence");
    receipt.status = readStringField(value.at("status"), "status");
    receipt.reasonCode = readOptionalStringField(value.at("reason_code"), "reason_code");
    receipt.messageKey = readOptionalStringField(value.at("message_key"), "message_key");
    receipt.retryable = readBoolField(value.at("retryable"), "retryable");
    receipt.serverRevision = readOptionalIntegerField(value.at("server_revision"), "server_revision");
    receipt.receivedAt = readIsoUtcTimestampField(value.at("received_at"), "received_at");
    receipt.appliedAt = readOptionalIsoUtcTimestampField(value.at("applied_at"), "applied_at");
    receipt.changeCursor = readOptionalIntegerField(value.at("change_cursor"), "change_cursor");
    for (const Json& entity : readJsonArrayField(value.at("authoritative_entities"), "authoritative_entities")) {
        receipt.authoritativeEntities.push_back(parseAuthoritativeEntity(entity));
    }
    receipt.resolutionActions = readStrictStringList(value.at("resolution_actions"), "resolution_actions");
    receipt.correlationId = readLowercaseUuidField(value.at("correlation_id"), "correlation_id");

    // Version 2 counts only when the caller allows it: with schema2Allowed false a version 2
    // receipt is refused on the next line, while version 1 passes either way and keeps the smaller
    // limits.
    const bool schema2 = receipt.schemaVersion == 2 && schema2Allowed;
    if (receipt.schemaVersion != 1 && !schema2) throwContractFormatError("schema_version must be 1");
    commandReceiptCheckAdjudicationRefs(receipt);
    requireIntegerInRange(receipt.receiptSequence, 0, kCommandReceiptMaxInt64, "receipt_sequence");
    static const std::set<std::string> kStatuses = {"applied", "duplicate", "conflict", "rejected", "pending_external"};
    if (kStatuses.count(receipt.status) == 0) throwContractFormatError("invalid receipt status");
    // An absent text passes, a present but empty one does not. Length is counted in code points,
    // so a reason_code of 120 accented letters fits although its UTF-8 form takes more than 120
    // bytes.
    const auto lengthIn = [](const std::optional<std::string>& text, std::size_t max) {
        return !text || (!text->empty() && codePointCount(*text) <= max);
    };
    if (!lengthIn(receipt.reasonCode, 120)) throwContractFormatError("reason_code is invalid");
    if (!lengthIn(receipt.messageKey, 160)) throwContractFormatError("message_key is invalid");
    if (receipt.serverRevision) requireIntegerInRange(*receipt.serverRevision, 0, 2147483647, "server_revision");
    requireUtcTimestamp(receipt.receivedAt, "received_at");
    if (receipt.appliedAt) requireUtcTimestamp(*receipt.appliedAt, "applied_at");
    if (receipt.changeCursor) requireIntegerInRange(*receipt.changeCursor, 0, kCommandReceiptMaxInt64, "change_cursor");
    // A receipt with 65 entities passes under schema 2 and fails under schema 1.
    if (receipt.authoritativeEntities.size() > (schema2 ? 1024u : 64u))
        throwContractFormatError("authoritative_entities exceeds wire group limit");
    const bool actionsValid =
        receipt.resolutionActions.size() <= 16 &&
        std::all_of(receipt.resolutionActions.begin(), receipt.resolutionActions.end(),
                    [](const std::string& action) { return !action.empty() && codePointCount(action) <= 160; });
    if (!actionsValid) throwContractFormatError("resolution_actions are invalid");
    commandReceiptCheckStatus(receipt);
    // Sequence 0 can only belong to a receipt that was not applied, since the status check above
    // demands at least 1 for the applied ones. A conflict with sequence 0 must come without
    // entities; with sequence 1 it may carry them.
    if (receipt.receiptSequence == 0 && !receipt.authoritativeEntities.empty())
        throwContractFormatError("ephemeral receipt cannot carry authoritative entities");
    if (schema2) {
        // The identity is type and id together, so one id may appear under two types but not twice
        // under the same one. This rule holds for schema 2 alone.
        std::set<std::string> identities;
        for (const AuthoritativeEntity& entity : receipt.authoritativeEntities) {
            if (!identities.insert(entity.entityType + ":" + entity.entityId).second)
                throwContractFormatError("large receipt contains duplicate entity identities");
        }
        // Measures the receipt as rebuilt from its parsed fields, not the text that arrived. It
        // comes last, when the cheaper checks have passed.
        requireCanonicalJsonWithin4MiB(commandReceiptToJson(receipt));
    }
    return receipt;
}

// Writes absent optionals as null instead of leaving the key out, because parseCommandReceipt
// requires the exact key set. A field added to the receipt belongs in both functions, or the size
// check would miss it.
Json commandReceiptToJson(const CommandReceipt& receipt) {
    const auto optionalText = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(); };
    const auto optionalInteger = [](const std::optional<std::int64_t>& n) { return n ? Json(*n) : Json(); };
    Json entities = Json::array();
    for (const AuthoritativeEntity& entity : receipt.authoritativeEntities) {
        entities.push_back(authoritativeEntityToJson(entity));
    }
    Json object = Json::object();
    object["operation_id"] = receipt.operationId;
    object["request_hash"] = receipt.requestHash;
    object["receipt_sequence"] = receipt.receiptSequence;
    object["status"] = receipt.status;
    object["reason_code"] = optionalText(receipt.reasonCode);
    object["message_key"] = optionalText(receipt.messageKey);
    object["retryable"] = receipt.retryable;
    object["server_revision"] = optionalInteger(receipt.serverRevision);
    object["received_at"] = formatServerUtcTimestamp(receipt.receivedAt);
    object["applied_at"] = receipt.appliedAt ? Json(formatServerUtcTimestamp(*receipt.appliedAt)) : Json();
    object["change_cursor"] = optionalInteger(receipt.changeCursor);
    object["authoritative_entities"] = entities;
    object["resolution_actions"] = receipt.resolutionActions;
    object["correlation_id"] = receipt.correlationId;
    object["schema_version"] = receipt.schemaVersion;
    return object;
}

}  // namespace nurv
