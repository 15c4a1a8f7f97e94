/*
 * Compares feed groups from the server with rental closes made on this device that still have a
 * return overlay. For each group it looks up an overlay, reads the stored command and its latest
 * receipt, proves both against their digests, and then compares the group with them. Staging uses
 * this to stop a bad page, and applying uses it again before the overlay is deleted. A group
 * without an overlay passes untouched, while a mismatch throws a coded problem.
 */
#include "commands/database/pilot_return_feed.h"

#include "commands/fields/pilot_canonical_json.h"
#include "commands/fields/pilot_problem.h"
#include "commands/proofs/close_result_verification.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/value_coercion.h"

#include <exception>

namespace nurv {

namespace {

constexpr const char* kReturnFeedCloseContract = "rental.close.v3";

// Null stands for both an absent column and one that is not text, so callers test the pointer
// before they read it.
const std::string* returnFeedText(const Json& row, const char* column) {
    const Json* value = findMember(row, column);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// An absent or null column matches only an empty expectation; a number matches only an equal
// integer.
bool returnFeedIntegerIs(const Json& row, const char* column, std::optional<std::int64_t> expected) {
    const Json* value = findMember(row, column);
    if (!value || value->is_null()) return !expected;
    return value->is_number_integer() && expected && value->get<std::int64_t>() == *expected;
}

// The stored canonical text, its digest and its object.
Json returnFeedStoredObject(const Json& row, const char* textColumnName, const char* digestColumnName) {
    const std::string* text = returnFeedText(row, textColumnName);
    const std::string* digest = returnFeedText(row, digestColumnName);
    // The digest is checked over the stored text before it is decoded. The FormatError is turned
    // into a coded problem by both callers.
    if (!text || !digest || sha256HexOfText(*text) != *digest) throw FormatError("stored digest mismatch");
    return decodeStoredCanonicalJsonObject(*text);
}

[[noreturn]] void returnFeedRefuse(const char* code, const char* message) { raisePilotProblem(code, message); }

}  // namespace

// Empty means a valid command of another contract; damage of any kind throws instead.
std::optional<CommandEnvelope> readStoredCloseCommand(const Json& commandRow) {
    std::optional<CommandEnvelope> envelope;
    try {
        const Json object = returnFeedStoredObject(commandRow, "envelope_json", "envelope_sha256");
        envelope = parseCommandEnvelope(object);
        // Encoding the parsed envelope again must give the stored text exactly, so nothing was
        // dropped or altered in parsing. The first dereference needs no test, as
        // returnFeedStoredObject has already required that column to be text. The separate columns
        // must agree with the envelope, because queries select by them.
        const bool same = encodePilotCanonicalJson(commandEnvelopeToJson(*envelope)) ==
                              *returnFeedText(commandRow, "envelope_json") &&
                          returnFeedText(commandRow, "operation_id") &&
                          *returnFeedText(commandRow, "operation_id") == envelope->operationId() &&
                          returnFeedText(commandRow, "organization_id") &&
                          *returnFeedText(commandRow, "organization_id") == envelope->organizationId() &&
                          returnFeedText(commandRow, "device_id") &&
                          *returnFeedText(commandRow, "device_id") == envelope->deviceId() &&
                          returnFeedIntegerIs(commandRow, "local_sequence", envelope->clientSequence());
        if (!same) throw FormatError("stored command identity mismatch");
    } catch (const std::exception&) {
        raisePilotProblem("rental_close_prior_command_invalid",
                          "A prior local command failed immutable envelope verification.");
    }
    if (envelope->contract() != kReturnFeedCloseContract) return std::nullopt;
    return envelope;
}

CommandReceipt readStoredCloseReceipt(const Json& receiptRow, const CommandEnvelope& command) {
    try {
        const Json object = returnFeedStoredObject(receiptRow, "receipt_json", "receipt_sha256");
        const CommandReceipt receipt = parseCommandReceipt(object, true);
        const bool same =
            encodePilotCanonicalJson(commandReceiptToJson(receipt)) == *returnFeedText(receiptRow, "receipt_json") &&
            receipt.operationId == command.operationId() && receipt.requestHash == commandEnvelopeSha256(command) &&
            returnFeedIntegerIs(receiptRow, "receipt_sequence", receipt.receiptSequence) &&
            returnFeedText(receiptRow, "status") && *returnFeedText(receiptRow, "status") == receipt.status &&
            returnFeedIntegerIs(receiptRow, "server_change_cursor", receipt.changeCursor);
        if (!same) throw FormatError("stored receipt identity mismatch");
        return receipt;
    } catch (const std::exception&) {
        raisePilotProblem("rental_close_prior_command_invalid",
                          "A prior close receipt failed immutable identity verification.");
    }
}

// True means that an overlay exists and the group matches it, false that no overlay is concerned.
// Everything in between throws, so false never hides a failed check.
bool verifyReturnFeedGroup(SqliteDatabase& db, const std::string& deviceId, const std::vector<Json>& group,
                           const std::string& organizationId) {
    if (group.empty()) return false;
    const Json& operation = group.front().at("operation_id");
    const Json& lastCursor = group.back().at("cursor");
    // An overlay is found by the group's operation id or by a receipt that names the group's last
    // cursor. The second way catches a group that arrives at the promised cursor under another
    // operation id. The LEFT JOIN keeps overlays without a receipt, which are refused further
    // down, and DISTINCT folds several receipts of one operation into one row.
    const std::vector<Json> overlays = db.query(
        "SELECT DISTINCT overlay.operation_id FROM nurv_v3_rental_close_return_overlays AS overlay "
        "LEFT JOIN nurv_v3_receipt_events AS receipt ON receipt.operation_id = overlay.operation_id "
        "WHERE overlay.organization_id = ? AND (overlay.operation_id = ? OR receipt.server_change_cursor = ?)",
        {organizationId, operation, lastCursor});
    if (overlays.empty()) return false;
    if (overlays.size() > 1)
        returnFeedRefuse("rental_close_feed_group_mismatch",
                         "Incoming feed cursor ambiguously matches multiple return overlays.");
    const Json overlayOperation = overlays.front().at("operation_id");
    const std::vector<Json> commands =
        db.query("SELECT * FROM nurv_v3_commands WHERE organization_id = ? AND operation_id = ?",
                 {organizationId, overlayOperation});
    if (commands.size() != 1)
        returnFeedRefuse("rental_close_overlay_command_missing", "Return overlay feed has no exact local command.");
    const std::optional<CommandEnvelope> command = readStoredCloseCommand(commands.front());
    if (!command)
        returnFeedRefuse("rental_close_overlay_command_invalid", "Return overlay feed command is not rental.close.v3.");
    // Several receipts may exist for one operation; the highest sequence is the one that counts.
    const std::optional<Json> receiptRow = db.queryOne(
        "SELECT * FROM nurv_v3_receipt_events WHERE operation_id = ? ORDER BY receipt_sequence DESC LIMIT 1",
        {overlayOperation});
    if (!receiptRow)
        returnFeedRefuse("rental_close_feed_group_without_receipt",
                         "A return overlay feed group has no definitive local receipt.");
    const CommandReceipt receipt = readStoredCloseReceipt(*receiptRow, *command);
    if (receipt.status != "applied" && receipt.status != "duplicate")
        returnFeedRefuse("rental_close_feed_group_before_acceptance",
                         "A return overlay feed group arrived before definitive acceptance.");
    // Both comparisons are needed: the receipt must fit the command, and the group must fit both
    // of them and this device.
    if (closeReceiptMatchesCommand(*command, receipt) &&
        stagedChangeGroupMatchesReceipt(group, *command, receipt, deviceId))
        return true;
    returnFeedRefuse("rental_close_feed_group_mismatch",
                     "Accepted return feed differs from its exact receipt and provenance.");
}

void verifyIncomingReturnFeedGroups(SqliteDatabase& db, const std::string& deviceId, const std::string& organizationId,
                                    const std::vector<Json>& rows) {
    std::size_t position = 0;
    while (position < rows.size()) {
        const std::int64_t count = readRowInteger(rows[position], "change_count");
        // Checked before slicing: a count of 3 at position 4 of 6 rows is refused, as only 2 rows
        // remain. Refusing counts below 1 also keeps the loop moving forward.
        if (count < 1 || std::size_t(count) > rows.size() - position)
            returnFeedRefuse("rental_close_feed_group_mismatch", "Incoming return feed group is incomplete.");
        const std::vector<Json> group(rows.begin() + std::ptrdiff_t(position),
                                      rows.begin() + std::ptrdiff_t(position + std::size_t(count)));
        // The result does not matter here, since groups without an overlay may be staged as well;
        // only a throw stops the page.
        static_cast<void>(verifyReturnFeedGroup(db, deviceId, group, organizationId));
        position += std::size_t(count);
    }
}

void releaseVerifiedReturnOverlays(SqliteDatabase& db, const std::string& deviceId,
                                   const std::vector<std::vector<Json>>& groups, const std::string& organizationId) {
    for (const std::vector<Json>& group : groups) {
        // The groups are checked again at this point because an overlay may have been added after
        // the page was staged. A group without one has nothing to release.
        if (!verifyReturnFeedGroup(db, deviceId, group, organizationId)) continue;
        db.execute("DELETE FROM nurv_v3_rental_close_return_overlays WHERE organization_id = ? AND operation_id = ?",
                   {organizationId, group.front().at("operation_id")});
    }
}

}  // namespace nurv
