/*
 * Writes the result of an observation upload to its outbox row after confirming that the row
 * belongs to the current authority. A failure code can be replaced by a later failure or cleared
 * by a receipt, whereas a stored receipt is final. The updates repeat these conditions in their
 * WHERE clauses and check the changed row count, so a row in an unexpected state is refused.
 */
#include "commands/observations/cash_observation_outcome.h"

#include "commands/database/pilot_schema_checks.h"
#include "commands/host/runtime/cash_observation_authority.h"
#include "commands/proofs/cash_observation_row.h"
#include "core/base/errors.h"
#include "core/json/canonical_json.h"

namespace nurv {

namespace {

[[noreturn]] void outcomeRefuse(const char* code) { throw FormatError(code); }

void outcomeRecordFailure(SqliteDatabase& db, const std::string& sha256, const std::string& text,
                          const std::string& code) {
    if (!isCashObservationFailureCode(code)) outcomeRefuse("cash_observation_failure_code_invalid");
    verifyCashObservationOutboxSchema(db);
    // The condition on receipt_json keeps a late failure from marking a row that already has a
    // receipt; such a call changes no row and is refused below.
    const int changed = db.execute(
        "UPDATE nurv_v3_cash_observation_outbox SET failure_code=? "
        "WHERE observation_sha256=? AND observation_json=? AND receipt_json IS NULL",
        {code, sha256, text});
    if (changed != 1) outcomeRefuse("cash_observation_queue_changed");
}

void outcomeRecordReceipt(SqliteDatabase& db, const std::string& sha256, const std::string& text,
                          CashObservationReceipt receipt) {
    // A replayed answer stores the very text of the first one.
    receipt.replayed = false;
    // Canonical encoding gives equal receipts equal text, which lets a repeated delivery be
    // recognized by plain string comparison.
    const std::string receiptText = encodeCanonicalJson(cashObservationReceiptToJson(receipt));
    const std::vector<Json> rows = db.query(
        "SELECT observation_json, receipt_json FROM nurv_v3_cash_observation_outbox WHERE observation_sha256=?",
        {sha256});
    if (rows.size() != 1 || rows.front().at("observation_json") != text) {
        outcomeRefuse("cash_observation_queue_identity_mismatch");
    }
    const Json& stored = rows.front().at("receipt_json");
    // Recording the same receipt again succeeds without a write; a different one is refused and
    // the first stays stored.
    if (!stored.is_null()) {
        if (stored != receiptText) outcomeRefuse("cash_observation_receipt_changed");
        return;
    }
    verifyCashObservationOutboxSchema(db);
    // Clears an earlier failure code, so a retry that succeeds leaves only the receipt.
    const int changed = db.execute(
        "UPDATE nurv_v3_cash_observation_outbox SET receipt_json=?, failure_code=NULL "
        "WHERE observation_sha256=? AND receipt_json IS NULL",
        {receiptText, sha256});
    if (changed != 1) outcomeRefuse("cash_observation_receipt_conflict");
}

}  // namespace

void recordCashObservationOutcome(SqliteDatabase& db, const ClientPilotDatabase& holder,
                                  const ClientPilotRuntimeBinding& binding, const std::string& observationSha256,
                                  const std::string& observationJson, const CashObservationOutcome& outcome,
                                  const ClientContractSettings& settings) {
    checkCashObservationAuthority(holder, db, binding, settings);
    // Equal flags mean that both or neither were given, and both cases are refused.
    if (outcome.receipt.has_value() == outcome.failureCode.has_value()) {
        outcomeRefuse("cash_observation_delivery_result_invalid");
    }
    verifyCashObservationOutboxSchema(db);
    const ClientPilotBootstrap& authority = binding.fields().finalBootstrap;
    // The row must match in digest, text and all four scope ids, so an outcome cannot be recorded
    // after a switch to another user, point, device or organization.
    const std::optional<Json> present = db.queryOne(
        "SELECT 1 AS present FROM nurv_v3_cash_observation_outbox WHERE observation_sha256=? AND "
        "observation_json=? AND organization_id=? AND point_id=? AND device_id=? AND user_id=?",
        {observationSha256, observationJson, authority.organizationId, authority.pointId, authority.deviceId,
         authority.userId});
    if (!present) outcomeRefuse("cash_observation_source_unavailable");
    if (outcome.failureCode) {
        outcomeRecordFailure(db, observationSha256, observationJson, *outcome.failureCode);
    } else {
        outcomeRecordReceipt(db, observationSha256, observationJson, *outcome.receipt);
    }
}

}  // namespace nurv
