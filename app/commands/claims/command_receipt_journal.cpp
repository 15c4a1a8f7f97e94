#include "commands/claims/command_receipt_journal.h"

#include "commands/claims/command_transitions.h"
#include "commands/contracts/family_contracts.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/fields/pilot_problem.h"
#include "commands/proofs/close_result_verification.h"
#include "commands/proofs/payout_adjudication_proof.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_timestamps.h"
#include "core/json/value_coercion.h"

#include <string_view>
#include <utility>
#include <vector>

namespace nurv {

namespace {

constexpr std::string_view kJournalCloseContract = "rental.close.v3";
constexpr Duration kJournalProbeDelay = std::chrono::seconds(60);

struct JournalReceipt {
    CommandReceipt receipt;
    std::string storedForm;
    std::string digest;
    bool probeNext = false;
    bool settled = false;
    std::string storedStatus;
};

JournalReceipt journalReadReceipt(const Json& receiptJson, bool allowVersion2) {
    JournalReceipt read;
    try {
        read.receipt = parseCommandReceipt(receiptJson, allowVersion2);
    } catch (const FormatError& error) {
        // what-for-code: a coded problem of the pipeline, told by its code
        raisePilotProblem("receipt_invalid",
                          std::string("Receipt failed the complete frozen v3 contract: ") + error.what());
    }
    const CommandReceipt& r = read.receipt;
    read.storedForm = encodePilotCanonicalJson(commandReceiptToJson(r));
    read.digest = sha256HexOfText(read.storedForm);
    read.probeNext = r.status == "pending_external" || (r.status == "conflict" && r.retryable);
    read.storedStatus = read.probeNext ? "pending_external" : r.status;
    read.settled = r.status == "applied" || r.status == "duplicate" || r.status == "rejected" ||
                   (r.status == "conflict" && !r.retryable);
    return read;
}

const std::string& journalText(const Json& row, const char* column) {
    static const std::string empty;
    const Json* value = findMember(row, column);
    return value && value->is_string() ? value->get_ref<const std::string&>() : empty;
}

void journalUpdateCommand(SqliteDatabase& db, const JournalReceipt& read, const std::string& operationId,
                          const Instant& now, const std::optional<Instant>& nextProbeAt) {
    Json nextRetry;
    if (read.probeNext)
        nextRetry = formatUtcIsoTimestamp(nextProbeAt ? nextProbeAt->toUtc() : now + kJournalProbeDelay);
    const Json lastError = read.receipt.reasonCode ? Json(*read.receipt.reasonCode) : Json();
    db.execute(
        "UPDATE nurv_v3_commands SET status = ?, next_delivery_action = ?, lease_token = NULL, "
        "lease_started_at = NULL, lease_expires_at = NULL, next_retry_at = ?, last_error_code = ?, updated_at = ? "
        "WHERE operation_id = ?",
        {read.storedStatus, read.probeNext ? "probe" : "submit", nextRetry, lastError, formatUtcIsoTimestamp(now),
         operationId});
}

void journalCleanUpProjection(SqliteDatabase& db, const JournalReceipt& read, const CommandEnvelope& envelope) {
    if (!read.settled) return;
    const std::string& contract = envelope.contract();
    const bool close = contract == kJournalCloseContract;
    // The back-office family's settled commands drop their shadow too.
    const bool shadowed = close || isFamilyContract(contract);
    if (!shadowed) return;
    db.execute("DELETE FROM nurv_v3_local_projection_shadow WHERE organization_id = ? AND source_operation_id = ?",
               {envelope.organizationId(), envelope.operationId()});
    if (!close) return;
    const std::string& status = read.receipt.status;
    const bool dropOverlays =
        status == "rejected" || status == "conflict" ||
        ((status == "applied" || status == "duplicate") && isCloseReceiptReconciled(db, envelope, read.receipt));
    if (dropOverlays) {
        db.execute("DELETE FROM nurv_v3_rental_close_return_overlays WHERE organization_id = ? AND operation_id = ?",
                   {envelope.organizationId(), envelope.operationId()});
    }
}

std::optional<Json> journalEventRow(SqliteDatabase& db, const std::string& operationId, std::int64_t sequence) {
    return db.queryOne("SELECT * FROM nurv_v3_receipt_events WHERE operation_id = ? AND receipt_sequence = ?",
                       {operationId, sequence});
}

}  // namespace

bool isCloseReceiptReconciled(SqliteDatabase& transaction, const CommandEnvelope& envelope,
                              const CommandReceipt& receipt) {
    if (!closeReceiptMatchesCommand(envelope, receipt) || !receipt.changeCursor) return false;
    std::vector<std::pair<std::string, std::vector<Json>>> groups;
    transaction.forEachRow(
        "SELECT * FROM nurv_v3_change_staging WHERE organization_id = ? AND operation_id = ? "
        "ORDER BY device_id, change_index",
        {envelope.organizationId(), envelope.operationId()}, [&groups](const Json& row) {
            const std::string& device = journalText(row, "device_id");
            if (groups.empty() || groups.back().first != device) groups.emplace_back(device, std::vector<Json>());
            groups.back().second.push_back(row);
        });
    for (const auto& [device, rows] : groups) {
        if (!stagedChangeGroupMatchesReceipt(rows, envelope, receipt, device)) continue;
        const std::optional<Json> cursor = transaction.queryOne(
            "SELECT applied_cursor FROM nurv_v3_cursor_state WHERE organization_id = ? AND device_id = ? LIMIT 1",
            {envelope.organizationId(), device});
        if (cursor && readRowInteger(*cursor, "applied_cursor") >= *receipt.changeCursor) return true;
    }
    return false;
}

QCoro::Task<StoredReceipt> recordCommandReceipt(ClientPilotDatabase* database, bool allowVersion2,
                                                CommandDeliveryClaim claim, std::optional<Instant> nextProbeAt,
                                                Json receiptJson, bool retainLease) {
    const JournalReceipt read = journalReadReceipt(receiptJson, allowVersion2);
    const CommandReceipt& receipt = read.receipt;
    if (receipt.receiptSequence < 1) {
        raisePilotProblem("ephemeral_receipt_not_durable",
                          "Receipt sequence zero must never enter the durable local journal.");
    }
    const std::string& operationId = claim.record.operationId;
    if (receipt.operationId != operationId)
        raisePilotProblem("receipt_command_mismatch", "Receipt operation does not identify the exact claimed command.");
    if (retainLease && !(receipt.retryable && read.probeNext))
        raisePilotProblem("receipt_retain_lease_invalid",
                          "Only a durable retryable receipt may retain its delivery lease.");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const Instant now = database->now();

    auto record = [&](SqliteDatabase& db) -> StoredReceipt {
        const std::optional<Json> command = readCommandRow(db, operationId);
        if (!command) raisePilotProblem("receipt_command_missing", "Receipt has no matching local immutable command.");
        if (journalText(*command, "envelope_sha256") != receipt.requestHash)
            raisePilotProblem("receipt_request_hash_mismatch",
                              "Receipt request hash does not identify the local command.");
        const CommandEnvelope envelope =
            parseCommandEnvelope(decodeStoredCanonicalJsonObject(journalText(*command, "envelope_json")));
        try {
            checkAdjudicationReceiptEntities(envelope, receipt);
        } catch (const FormatError&) {
            raisePilotProblem("adjudication_receipt_entities_invalid",
                              "Adjudication reference does not match the immutable command and result group.");
        }
        if (envelope.contract() == kJournalCloseContract &&
            (receipt.status == "applied" || receipt.status == "duplicate") &&
            !closeReceiptMatchesCommand(envelope, receipt)) {
            raisePilotProblem("rental_close_receipt_entities_invalid",
                              "Applied close receipt lacks its exact authoritative entity group.");
        }
        const std::optional<Json> recorded = journalEventRow(db, operationId, receipt.receiptSequence);
        if (recorded) {
            if (journalText(*recorded, "receipt_sha256") != read.digest ||
                journalText(*recorded, "receipt_json") != read.storedForm)
                raisePilotProblem("receipt_hash_mismatch", "Receipt sequence already belongs to different content.");
            requireExactDeliveryClaim(db, claim, "Receipt replay completion requires the exact delivery claim.", now);
            if (!retainLease) journalUpdateCommand(db, read, operationId, now, nextProbeAt);
            journalCleanUpProjection(db, read, envelope);
            return readStoredReceiptRow(*recorded);
        }
        requireExactDeliveryClaim(db, claim, "Receipt completion requires the exact delivery claim.", now);
        const std::optional<Json> latest = db.queryOne(
            "SELECT * FROM nurv_v3_receipt_events WHERE operation_id = ? ORDER BY receipt_sequence DESC LIMIT 1",
            {operationId});
        if (latest) {
            if (readRowInteger(*latest, "receipt_sequence") >= receipt.receiptSequence)
                raisePilotProblem("receipt_sequence_regression", "Durable receipt sequence must be monotonic.");
            if (isTerminalReceiptRow(*latest)) {
                raisePilotProblem("receipt_status_regression",
                                  "A terminal command cannot return to a less-defined receipt state.");
            }
        }
        db.execute(
            "INSERT INTO nurv_v3_receipt_events (operation_id, receipt_sequence, receipt_json, receipt_sha256, status, "
            "server_change_cursor, received_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {operationId, receipt.receiptSequence, read.storedForm, read.digest, receipt.status,
             receipt.changeCursor ? Json(*receipt.changeCursor) : Json(), formatUtcIsoTimestamp(now)});
        if (!retainLease) journalUpdateCommand(db, read, operationId, now, nextProbeAt);
        journalCleanUpProjection(db, read, envelope);
        const std::optional<Json> stored = journalEventRow(db, operationId, receipt.receiptSequence);
        return readStoredReceiptRow(stored.value());
    };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), record);
}

}  // namespace nurv
