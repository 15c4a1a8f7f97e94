/*
 * Turns one queue row, given as a JSON map of columns, into a checked struct, or throws. The
 * observation text is decoded first and the permit inside it is read; the digest and the identity
 * columns are then compared with those two. The result is filled only after these comparisons
 * pass, and its digest and permit id then serve to check the stored receipt. Nothing is kept
 * between calls.
 */
#include "commands/proofs/cash_observation_row.h"

#include "commands/fields/contract_field_rules.h"
#include "commands/proofs/cash_payout_permit.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

// The result refers into the row rather than copying it. An absent column is refused here, which
// is why the caller tests only for null afterwards.
const Json& observationRowColumn(const Json& row, std::string_view column) {
    const Json* value = findMember(row, column);
    if (!value) throwContractFormatError(kCashObservationQueueCorrupt);
    return *value;
}

}  // namespace

bool isCashObservationFailureCode(std::string_view code) {
    static constexpr std::array<std::string_view, 5> kCodes = {
        "transport_unavailable", "authorization_required", "intake_unavailable", "report_rejected", "invalid_receipt"};
    return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end();
}

CashObservationOutboxRow readCashObservationOutboxRow(const Json& row) {
    const ContractFieldRules rules(kCashObservationQueueCorrupt);
    rules.require(row.is_object());
    const std::string text = readStringField(observationRowColumn(row, "observation_json"), "observation_json");
    const std::string sha256 = readStringField(observationRowColumn(row, "observation_sha256"), "observation_sha256");
    const Json observation = decodeStoredCanonicalJsonObject(text);
    const SignedPayloadEnvelope permit = readCashPayoutPermit(rules.member(observation, "permit"));
    const Json& intent = rules.member(observation, "intent");
    rules.require(intent.is_object());
    const std::string queuedAt = readStringField(observationRowColumn(row, "queued_at"), "queued_at");
    if (!Instant::parseIso8601(queuedAt)) throwContractFormatError("queued_at must be an ISO-8601 date-time");

    // Encoding the decoded object again must give the stored text byte for byte, so the same data
    // with other spacing is refused. A text of 32768 bytes passes, one of 32769 does not.
    rules.require(encodeCanonicalJson(observation) == text && text.size() <= kCashObservationMaxBytes);
    rules.require(sha256HexOfText(text) == sha256 && (queuedAt.ends_with("Z") || queuedAt.ends_with("+00:00")));
    rules.require(observation.at("format") == kCashPayoutObservationFormat);

    const Json payload = permit.payload();
    // Both sides must be strings, otherwise two nulls would count as a match.
    const auto columnIs = [&](std::string_view column, const Json& expected) {
        const Json& value = observationRowColumn(row, column);
        return value.is_string() && expected.is_string() && value == expected;
    };
    const Json* intentOperation = findMember(intent, "operation_id");
    rules.require(intentOperation && columnIs("operation_id", *intentOperation));
    // Two columns go by another name than their permit field: ownership_id holds permit_id and
    // user_id holds actor_user_id. The at() calls find their keys because readCashPayoutPermit has
    // fixed the payload's key set.
    rules.require(columnIs("ownership_id", payload.at("permit_id")) &&
                  columnIs("organization_id", payload.at("organization_id")) &&
                  columnIs("point_id", payload.at("point_id")) && columnIs("device_id", payload.at("device_id")) &&
                  columnIs("user_id", payload.at("actor_user_id")));

    CashObservationOutboxRow checked;
    checked.observationJson = text;
    checked.observationSha256 = sha256;
    checked.operationId = intentOperation->get<std::string>();
    checked.ownershipId = cashPayoutPermitId(permit);
    const Json& failure = observationRowColumn(row, "failure_code");
    if (!failure.is_null()) {
        rules.require(failure.is_string() && isCashObservationFailureCode(failure.get_ref<const std::string&>()));
        checked.failureCode = failure.get<std::string>();
    }
    const Json& receipt = observationRowColumn(row, "receipt_json");
    if (!receipt.is_null()) {
        rules.require(receipt.is_string());
        const std::optional<Json> decoded = tryParseJson(receipt.get_ref<const std::string&>());
        rules.require(decoded.has_value());
        // The receipt is checked against this row's digest and permit id, so ownershipId must be
        // filled before this step.
        checked.receipt = parseCashObservationReceipt(*decoded, sha256, checked.ownershipId);
    }
    return checked;
}

}  // namespace nurv
