/*
 * Turns raw database rows into checked records for the local state read, refusing a row at its
 * first inconsistency. Each reader takes the expected organization from its caller and compares
 * the row with it, checks the stored JSON text against its stored digest before decoding, and then
 * fills the record. The command reader goes further: envelope, indexed columns and latest receipt
 * describe the same command, so each is cross-checked with the others. The readers share no state
 * and touch no database; they work only on the row they are given.
 */
#include "commands/local/local_state_rows.h"

#include "commands/local/local_state_fields.h"
#include "core/json/canonical_json.h"

#include <utility>

namespace nurv {

namespace {

constexpr const char* kLocalCommandScopeMessage =
    "A local command differs from the attached organization/device scope.";
constexpr const char* kLocalCacheInvalid = "runtime_local_state_cache_invalid";

[[noreturn]] void localCommandScopeMismatch() {
    raiseLocalStateProblem("runtime_local_state_command_scope_mismatch", kLocalCommandScopeMessage);
}

[[noreturn]] void localReceiptInvalid(const char* message) {
    raiseLocalStateProblem("runtime_local_state_receipt_invalid", message);
}

}  // namespace

// The checks build on each other: the digest vouches for the text, the text yields the envelope,
// and the envelope then serves as the reference for the columns and the receipt.
LocalCommandRecord readLocalCommandRecord(const Json& row, const std::string& deviceId,
                                          const std::string& organizationId) {
    const std::string& envelopeJson = readLocalText(localMember(row, "envelope_json"), "command envelope_json");
    const std::string& envelopeSha = readLocalText(localMember(row, "envelope_sha256"), "command envelope_sha256");
    // Hashing comes before decoding, so damaged text is reported as a hash mismatch. Text that
    // matches its digest but is no JSON raises a FormatError from the decoder instead, which
    // toRuntimeMutationError maps to "runtime_mutation_input_invalid".
    if (!localDigestMatches(envelopeJson, envelopeSha)) {
        raiseLocalStateProblem("runtime_local_state_command_hash_mismatch",
                               "A local command envelope failed its durable hash check.");
    }
    CommandEnvelope envelope = parseCommandEnvelope(decodeLocalJson(envelopeJson, "command envelope_json"));

    const std::string operationId = readLocalCanonicalUuid(localMember(row, "operation_id"), "command operation_id");
    // Scope is compared twice, in the envelope and in the row's own columns, because either could
    // differ alone. The column comparisons work on the raw JSON value, so a null or absent column
    // counts as a mismatch. The operation id was lower-cased while reading, so the envelope has to
    // hold the lower-case form.
    if (operationId != envelope.operationId() || envelope.organizationId() != organizationId ||
        envelope.deviceId() != deviceId || localMember(row, "organization_id") != organizationId ||
        localMember(row, "device_id") != deviceId) {
        localCommandScopeMismatch();
    }
    std::string storedDigest = envelopeSha;
    // localDigestMatches ignores case, but the receipt's request hash is compared below as an
    // exact string, so the digest is lowered here first. Only A to F change: 'B' becomes 'b',
    // while digits stay as they are.
    for (char& c : storedDigest) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    // The stored text matches the stored digest, so the envelope's own digest
    // (commandEnvelopeSha256) equals it exactly when the envelope's canonical
    // text is the stored text; comparing the texts spares a second hash.
    if (encodeCanonicalJson(commandEnvelopeToJson(envelope)) != envelopeJson) localCommandScopeMismatch();

    const std::int64_t sequence = readLocalInteger(localMember(row, "local_sequence"), "command local_sequence");
    // Sequences start at 1: a stored 0 is refused even when the envelope also says 0.
    if (sequence <= 0 || sequence != envelope.clientSequence()) {
        raiseLocalStateProblem("runtime_local_state_command_sequence_invalid",
                               "A local command has an invalid durable sequence.");
    }

    // The receipt sequence decides whether a receipt exists; null or absent means the command has
    // none yet, and then the body must be null too.
    const std::optional<std::int64_t> receiptSequence =
        readLocalOptionalInteger(localMember(row, "latest_receipt_sequence"), "latest receipt_sequence");
    const Json& receiptBody = localMember(row, "latest_receipt_json");
    std::optional<CommandReceipt> receipt;
    if (!receiptSequence) {
        if (!receiptBody.is_null()) localReceiptInvalid("A local receipt body has no durable sequence.");
    } else {
        // The type test has to come first, since get_ref throws a JSON type error on a value that
        // is not a string.
        if (!receiptBody.is_string() || receiptBody.get_ref<const std::string&>().empty())
            localReceiptInvalid("A durable receipt has no exact body.");
        receipt = parseCommandReceipt(decodeLocalJson(receiptBody.get<std::string>(), "latest receipt_json"), true);
        // The receipt must name the indexed sequence, this operation and the digest of this very
        // envelope, so a receipt for another command or for a changed envelope cannot be attached
        // here.
        if (receipt->receiptSequence != *receiptSequence || receipt->operationId != envelope.operationId() ||
            receipt->requestHash != storedDigest) {
            raiseLocalStateProblem("runtime_local_state_receipt_identity_mismatch",
                                   "A durable receipt differs from its immutable local command.");
        }
    }

    const std::optional<std::int64_t> cursor =
        readLocalOptionalInteger(localMember(row, "latest_server_change_cursor"), "latest server_change_cursor");
    // Without a receipt the expected cursor is empty. Two empty values compare equal, while an
    // empty one differs from any number: a receipt with change cursor 12 beside a null column is
    // refused, and so is a column holding 12 without a receipt.
    const std::optional<std::int64_t> receiptCursor = receipt ? receipt->changeCursor : std::nullopt;
    if (cursor != receiptCursor) {
        raiseLocalStateProblem("runtime_local_state_receipt_cursor_mismatch",
                               "A durable receipt cursor differs from its indexed cursor.");
    }

    // Braced initializers run from left to right, so the envelope is moved out first; the later
    // entries read only the row and locals that do not depend on it.
    LocalCommandRecord record{std::move(envelope),
                              sequence,
                              readLocalText(localMember(row, "status"), "command status"),
                              readLocalOptionalText(localMember(row, "last_error_code"), "command last_error_code"),
                              std::move(receipt),
                              cursor};
    // The value is dropped, but the read still refuses a row whose applied cursor is neither null
    // nor an integer.
    static_cast<void>(readLocalOptionalInteger(localMember(row, "local_applied_cursor"), "local applied_cursor"));
    return record;
}

CachedProjection readCachedProjection(const Json& row, const std::string& organizationId) {
    if (localMember(row, "organization_id") != organizationId) {
        raiseLocalStateProblem("runtime_local_state_cache_scope_mismatch",
                               "A cached projection belongs to another organization.");
    }
    const std::string& entityType = readLocalText(localMember(row, "entity_type"), "cached entity_type");
    if (entityType != "client_blacklist_projections" && entityType != "client_club_card_projections")
        raiseLocalStateProblem("runtime_local_state_cache_type_invalid", "Unexpected cached projection type.");
    CachedProjection projection;
    projection.organizationId = organizationId;
    projection.entityType = entityType;
    projection.entityId = readLocalCanonicalUuid(localMember(row, "entity_id"), "cached entity_id");
    projection.revision = readLocalInteger(localMember(row, "revision"), "cached revision");
    const std::int64_t tombstone = readLocalInteger(localMember(row, "tombstone"), "cached tombstone");
    // Revision 0 is accepted, a negative one is not. The tombstone is an integer flag, so a value
    // such as 2 is refused rather than taken as true.
    if (projection.revision < 0 || (tombstone != 0 && tombstone != 1))
        raiseLocalStateProblem(kLocalCacheInvalid, "Cached projection revision/tombstone is invalid.");
    projection.tombstone = tombstone == 1;
    const Json& payloadJson = localMember(row, "payload_json");
    const Json& payloadSha = localMember(row, "payload_sha256");
    // A tombstone must have neither payload nor digest; a leftover digest alone is enough to
    // refuse the row.
    if (projection.tombstone) {
        if (!payloadJson.is_null() || !payloadSha.is_null())
            raiseLocalStateProblem(kLocalCacheInvalid, "A cached tombstone carries a payload.");
    } else {
        // A live row lacking its payload or digest is reported as a hash mismatch as well. The
        // type tests guard the get_ref calls through short-circuit evaluation.
        if (!payloadJson.is_string() || !payloadSha.is_string() ||
            !localDigestMatches(payloadJson.get_ref<const std::string&>(), payloadSha.get_ref<const std::string&>())) {
            raiseLocalStateProblem("runtime_local_state_cache_hash_mismatch",
                                   "A cached projection failed its durable hash check.");
        }
        // The decoded JSON is a temporary that lives until the end of this statement, so the
        // payload has to be copied into the projection here and not kept as a reference.
        projection.payload =
            readLocalObject(decodeLocalJson(payloadJson.get<std::string>(), "cached payload"), "cached payload");
    }
    projection.sourceOperationId =
        readLocalCanonicalUuid(localMember(row, "source_operation_id"), "cached source_operation_id");
    return projection;
}

LocalBlacklistShadow readLocalBlacklistShadow(const Json& row, const std::string& organizationId) {
    // The expected type here is "client_blacklist", not the "client_blacklist_projections" that
    // readCachedProjection accepts, so rows of the two kinds cannot be read by each other's
    // reader.
    if (localMember(row, "organization_id") != organizationId ||
        localMember(row, "entity_type") != "client_blacklist") {
        raiseLocalStateProblem("runtime_blacklist_projection_scope_mismatch",
                               "A local blacklist shadow belongs to another scope.");
    }
    const std::string& payloadJson = readLocalText(localMember(row, "payload_json"), "local blacklist payload_json");
    const std::string& payloadSha = readLocalText(localMember(row, "payload_sha256"), "local blacklist payload_sha256");
    // A shadow has no tombstone form: payload and digest are both required, and they must match
    // before the payload is decoded.
    if (!localDigestMatches(payloadJson, payloadSha)) {
        raiseLocalStateProblem("runtime_blacklist_projection_hash_mismatch",
                               "A local blacklist shadow failed its durable hash check.");
    }
    LocalBlacklistShadow shadow;
    shadow.organizationId = organizationId;
    shadow.entityType = "client_blacklist";
    shadow.entityId = readLocalCanonicalUuid(localMember(row, "entity_id"), "blacklist entity_id");
    shadow.revision = readLocalInteger(localMember(row, "revision"), "local blacklist revision");
    shadow.payload =
        readLocalObject(decodeLocalJson(payloadJson, "local blacklist payload"), "local blacklist payload");
    shadow.sourceOperationId =
        readLocalCanonicalUuid(localMember(row, "source_operation_id"), "blacklist source_operation_id");
    return shadow;
}

}  // namespace nurv
