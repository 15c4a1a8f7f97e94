/*
 * Asks about one operation by its id and request hash, and decodes the reply into a state the
 * caller can act on. Building normalizes the arguments and takes the mode headers from the same
 * builder as a submit, so both follow the same exclusion rules. Decoding first reads each field by
 * type, then checks the fields against each other, so that found, identity match, retry permission
 * and receipt cannot contradict one another in a returned answer.
 */
#include "commands/wire/receipt_probe.h"

#include "commands/fields/contract_field_rules.h"
#include "commands/wire/command_submit.h"
#include "commands/wire/wire_readers.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"

namespace nurv {

namespace {

std::string receiptProbeTrimmedArgument(const std::string& value, const char* name) {
    std::string trimmed = trimText(value);
    if (trimmed.empty()) throw ArgumentError(std::string(name) + " must not be empty");
    return trimmed;
}

// Keeps null apart from false: null means no identity verdict was given, false means the hashes
// differ.
std::optional<bool> receiptProbeOptionalBool(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    return readBoolField(value, field);
}

}  // namespace

std::string requireSha256Argument(std::string_view value, std::string_view name) {
    // Callers must go on with the returned text, not their input, since upper case and outer
    // blanks are accepted here but removed. The error quotes the input as it was given.
    const std::string normalized = toLowerText(trimText(value));
    if (!isLowerHexText(normalized, 64))
        throw ArgumentError(std::string(name) + ": invalid SHA-256: " + std::string(value));
    return normalized;
}

ReceiptProbeRequest buildReceiptProbeRequest(const ReceiptProbeModes& modes, const std::string& deviceId,
                                             const std::string& deviceKey, const std::string& operationId,
                                             const std::string& requestHash) {
    const bool rentalMode = modes.cashAdjudication || modes.partialPreserve || modes.finalPreserveNoDeposit ||
                            modes.finalPreserveCashDepositReturn;
    if (rentalMode && !modes.wire2) throw ArgumentError("Rental v3 receipt probe requires wire version 2");
    // The hash is checked before the credentials and the operation id, so it is the first of them
    // to be reported.
    const std::string hash = requireSha256Argument(requestHash, "requestHash");
    ReceiptProbeRequest request;
    request.headers["X-Device-Id"] = receiptProbeTrimmedArgument(deviceId, "deviceId");
    request.headers["X-Device-Key"] = receiptProbeTrimmedArgument(deviceKey, "deviceKey");
    for (const auto& [name, value] :
         buildPilotModeHeaders(modes.partialPreserve, modes.finalPreserveNoDeposit,
                               modes.finalPreserveCashDepositReturn, modes.cashAdjudication)) {
        request.headers[name] = value;
    }
    const std::string id = receiptProbeTrimmedArgument(operationId, "operationId");
    if (modes.wire2) request.query["wire_version"] = "2";
    request.body = Json::object({{"operation_id", id}, {"request_hash", hash}, {"schema_version", 1}});
    return request;
}

ReceiptProbeAnswer decodeReceiptProbeAnswer(const Json& answer, bool wire2) {
    requireJsonObjectValue(answer, "receipt probe");
    // The presence of the key selects the format: without it the answer is version 1, with it the
    // value must be 2. An explicit 1 is therefore refused.
    const bool explicitSchema = findMember(answer, "schema_version") != nullptr;
    if (explicitSchema) {
        requireExactObjectKeys(answer, {"found", "identity_match", "retry_allowed", "receipt", "schema_version"});
    } else {
        requireExactObjectKeys(answer, {"found", "identity_match", "retry_allowed", "receipt"});
    }
    ReceiptProbeAnswer probe;
    if (explicitSchema) {
        probe.schemaVersion = readIntegerField(answer.at("schema_version"), "schema_version");
        if (probe.schemaVersion != 2) throwContractFormatError("explicit probe schema_version must be 2");
    }
    probe.found = readBoolField(answer.at("found"), "found");
    probe.identityMatch = receiptProbeOptionalBool(answer.at("identity_match"), "identity_match");
    probe.retryAllowed = readBoolField(answer.at("retry_allowed"), "retry_allowed");
    const bool schema2 = probe.schemaVersion == 2;
    // A receipt may use schema 2 only if both the caller and the answer do. It is parsed before
    // the wire check below, so its own errors come first.
    if (!answer.at("receipt").is_null()) probe.receipt = parseCommandReceipt(answer.at("receipt"), wire2 && schema2);
    if (schema2 && !wire2) throwContractFormatError("schema_version must be 1");
    if (!schema2 && probe.receipt && probe.receipt->schemaVersion != 1)
        throwContractFormatError("v1 probe cannot contain v2 receipt");
    // Not found leaves one valid shape: identity null, retry allowed, receipt null.
    if (!probe.found && (probe.identityMatch || !probe.retryAllowed || probe.receipt))
        throwContractFormatError("missing receipt probe must permit retry only");
    // From here on a found answer has an identity verdict, which makes the dereferences below
    // valid.
    if (probe.found && !probe.identityMatch) throwContractFormatError("found receipt probe requires identity_match");
    // With a differing hash, retry must be false and the receipt null.
    if (probe.found && !*probe.identityMatch && (probe.retryAllowed || probe.receipt))
        throwContractFormatError("request hash mismatch must not expose a receipt or retry");
    // A match without a receipt is accepted only when retry is allowed; otherwise the caller would
    // have neither a result nor a way forward.
    if (probe.found && *probe.identityMatch && !probe.receipt && !probe.retryAllowed)
        throwContractFormatError("matching receipt-less probe must permit an exact replay");
    // Both flags state the same fact, so retry_allowed true beside a receipt with retryable false
    // is refused.
    if (probe.found && *probe.identityMatch && probe.receipt && probe.receipt->retryable != probe.retryAllowed)
        throwContractFormatError("matching receipt probe retry flag must match its receipt");
    if (schema2) {
        // The size limit applies to version 2 answers only. The raw identity_match can be reused
        // because it has already been read as null or a boolean.
        requireCanonicalJsonWithin4MiB(
            Json::object({{"schema_version", 2},
                          {"found", probe.found},
                          {"identity_match", answer.at("identity_match")},
                          {"retry_allowed", probe.retryAllowed},
                          {"receipt", probe.receipt ? commandReceiptToJson(*probe.receipt) : Json()}}));
    }
    return probe;
}

}  // namespace nurv
